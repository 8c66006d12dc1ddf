// The bundle as LV2 hosts read it, through lilv: the plug-in's URI and class,
// its ports with their ranges, defaults and scale points, checked against what
// the VST 2 library says of the same parameters, and the presets, each
// rendering what the library renders for its factory program.
#include "core/EffectEnums.h"
#include "tests/support/Bits.h"
#include "tests/support/RandomSession.h"
#include "tests/support/TestPlugin.h"

#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zandrel::test {
namespace {

// Node owns the nodes that lilv hands to the caller (new_*, plugin_get_name, world_get, port
// ranges). Borrowed nodes such as lilv_plugin_get_uri are used bare and never wrapped.
struct NodeFree {
    void operator()(LilvNode* node) const { lilv_node_free(node); }
};
using Node = std::unique_ptr<LilvNode, NodeFree>;

// A lilv world holding the built bundle and nothing else.
class Bundle {
public:
    // Only the built bundle is loaded, so no installed copy can answer for the URI. plugin stays
    // null when the URI is not found, and every test asserts on it first.
    Bundle() : world(lilv_world_new()) {
        const Node path(lilv_new_file_uri(world, nullptr, ZANDREL_LV2_BUNDLE_PATH "/"));
        lilv_world_load_bundle(world, path.get());
        // The temporary Node from uri() lives until the end of this statement, so the lookup still
        // sees it and it is freed right after.
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri("urn:zandrel:bitwise").get());
    }
    // plugin is borrowed from the world and is no longer valid once the world is freed.
    ~Bundle() { lilv_world_free(world); }
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    Node uri(const std::string& text) const { return Node(lilv_new_uri(world, text.c_str())); }
    // Builds a URI in the lv2core namespace, e.g. lv2("toggled") for the toggled port property.
    Node lv2(const std::string& name) const { return uri("http://lv2plug.in/ns/lv2core#" + name); }

    LilvWorld* world;
    const LilvPlugin* plugin = nullptr;
};

// A single lazily built world is shared by every test in this file and freed at program exit.
Bundle& bundle() {
    static Bundle loaded;
    return loaded;
}

// An empty or all-space text makes find_first_not_of return npos, and substr then throws
// std::out_of_range.
std::string withoutLeadingSpaces(const std::string& text) { return text.substr(text.find_first_not_of(' ')); }

// Ports as the description must list them.
struct ExpectedPort {
    const char* symbol;
    bool audio;
    bool input;
};
// A port's position in this array is its port index. Control ports start at kFirstControl, and
// port i carries VST parameter i - 4, so bitstream is parameter 0.
constexpr std::array<ExpectedPort, 11> kPorts{{{"in_l", true, true},
                                               {"in_r", true, true},
                                               {"out_l", true, false},
                                               {"out_r", true, false},
                                               {"bitstream", false, true},
                                               {"dry", false, true},
                                               {"wet", false, true},
                                               {"operator", false, true},
                                               {"zero_correct", false, true},
                                               {"stream", false, true},
                                               {"master", false, true}}};
constexpr std::uint32_t kFirstControl = 4;

TEST(Lv2Bundle, DescribesAHardRealTimeDistortionPlugin) {
    Bundle& b = bundle();
    ASSERT_NE(b.plugin, nullptr) << "urn:zandrel:bitwise not found in " ZANDREL_LV2_BUNDLE_PATH;
    const Node name(lilv_plugin_get_name(b.plugin));
    EXPECT_STREQ(lilv_node_as_string(name.get()), "Zandrel");
    const Node rdfType = b.uri("http://www.w3.org/1999/02/22-rdf-syntax-ns#type");
    // Asks the world directly for the rdf:type triple, because the plug-in class has to be the
    // DistortionPlugin URI itself.
    EXPECT_TRUE(lilv_world_ask(b.world, lilv_plugin_get_uri(b.plugin), rdfType.get(), b.lv2("DistortionPlugin").get()));
    EXPECT_TRUE(lilv_plugin_has_feature(b.plugin, b.lv2("hardRTCapable").get()));
    // Without inPlaceBroken, hosts may hand one buffer to an input and an output.
    EXPECT_FALSE(lilv_plugin_has_feature(b.plugin, b.lv2("inPlaceBroken").get()));
    // An empty required-feature list lets a host instantiate with no features at all, as LilvRun
    // below does with nullptr.
    LilvNodes* required = lilv_plugin_get_required_features(b.plugin);
    EXPECT_EQ(lilv_nodes_size(required), 0u);
    lilv_nodes_free(required);
}

// What hosts show beside the name and use to choose between installed copies:
// the maintainer, the licence, and the version below the URI's major one.
TEST(Lv2Bundle, NamesItsMaintainerLicenceAndVersion) {
    Bundle& b = bundle();
    ASSERT_NE(b.plugin, nullptr);
    const Node author(lilv_plugin_get_author_name(b.plugin));
    ASSERT_NE(author, nullptr) << "no doap:maintainer with a foaf:name";
    EXPECT_STREQ(lilv_node_as_string(author.get()), "Zandrel developers");
    const Node license(lilv_world_get(b.world, lilv_plugin_get_uri(b.plugin),
                                      b.uri("http://usefulinc.com/ns/doap#license").get(), nullptr));
    ASSERT_NE(license, nullptr);
    // lilv_node_as_uri requires the licence to be a URI node, not a literal.
    EXPECT_STREQ(lilv_node_as_uri(license.get()), "http://opensource.org/licenses/mit");
    for (const auto& [property, expected] :
         {std::pair{"minorVersion", ZANDREL_VERSION_MINOR}, std::pair{"microVersion", ZANDREL_VERSION_PATCH}}) {
        SCOPED_TRACE(property);
        // Each version must be an integer literal under lv2:minorVersion or lv2:microVersion equal
        // to the build's numbers.
        const Node version(lilv_world_get(b.world, lilv_plugin_get_uri(b.plugin), b.lv2(property).get(), nullptr));
        ASSERT_NE(version, nullptr);
        ASSERT_TRUE(lilv_node_is_int(version.get()));
        EXPECT_EQ(lilv_node_as_int(version.get()), expected);
    }
}

// Names, ranges and defaults are the VST 2 parameters': the name without its
// leading spaces, 0..1, and the value the library reports when it starts.
TEST(Lv2Bundle, PortsCarryTheParametersOfTheVstLibrary) {
    Bundle& b = bundle();
    ASSERT_NE(b.plugin, nullptr);
    // Checked before the loop so that every index below has a port to compare with.
    ASSERT_EQ(lilv_plugin_get_num_ports(b.plugin), kPorts.size());
    // A fresh VST 2 instance gives the parameters' starting values to compare with the ports'
    // defaults.
    auto vst = newPluginInstance();
    ASSERT_EQ(vst->error(), host::CreateError::kNone);
    const Node audio = b.lv2("AudioPort"), control = b.lv2("ControlPort"), input = b.lv2("InputPort"),
               output = b.lv2("OutputPort"), toggled = b.lv2("toggled"), enumeration = b.lv2("enumeration");
    for (std::uint32_t index = 0; index < kPorts.size(); ++index) {
        const ExpectedPort& expected = kPorts[index];
        SCOPED_TRACE(expected.symbol);
        const Node symbol(lilv_new_string(b.world, expected.symbol));
        // Looking a port up by symbol and then checking its index catches swapped symbols as well
        // as a wrong order.
        const LilvPort* port = lilv_plugin_get_port_by_symbol(b.plugin, symbol.get());
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(lilv_port_get_index(b.plugin, port), index);
        EXPECT_TRUE(lilv_port_is_a(b.plugin, port, (expected.audio ? audio : control).get()));
        EXPECT_TRUE(lilv_port_is_a(b.plugin, port, (expected.input ? input : output).get()));
        if (expected.audio) continue;

        // For example, "dry" at port index 5 is parameter 1.
        const auto parameter = static_cast<std::int32_t>(index - kFirstControl);
        const Node name(lilv_port_get_name(b.plugin, port));
        EXPECT_EQ(lilv_node_as_string(name.get()), withoutLeadingSpaces(vst->parameterName(parameter)));
        LilvNode *defaultValue = nullptr, *minimum = nullptr, *maximum = nullptr;
        lilv_port_get_range(b.plugin, port, &defaultValue, &minimum, &maximum);
        // The range nodes are owned by the caller; wrapping them before the assert frees them even
        // when the assert returns early.
        const Node ownDefault(defaultValue), ownMinimum(minimum), ownMaximum(maximum);
        ASSERT_TRUE(defaultValue && minimum && maximum);
        // Comparing bit patterns catches a default that differs only in its last bit or in the
        // sign of zero, which float equality would accept.
        EXPECT_EQ(bitsOf(lilv_node_as_float(defaultValue)), bitsOf(vst->getParameter(parameter)));
        EXPECT_EQ(lilv_node_as_float(minimum), 0.0f);
        EXPECT_EQ(lilv_node_as_float(maximum), 1.0f);
        // Exactly one port is toggled and exactly two are enumerations; any other port carrying
        // those properties fails.
        EXPECT_EQ(lilv_port_has_property(b.plugin, port, toggled.get()), parameter == kParamZeroCorrect);
        EXPECT_EQ(lilv_port_has_property(b.plugin, port, enumeration.get()),
                  parameter == kParamOperator || parameter == kParamStream);
    }
}

// Each scale point's value selects, in the VST 2 library, the setting whose
// display text (without padding) is the point's label; together they name
// every operation and every stream mode.
TEST(Lv2Bundle, ScalePointsSelectWhatTheirLabelsSay) {
    // Each scale point is tried on a fresh VST 2 instance, so an earlier point's setting cannot
    // leak into the next display text.
    Bundle& b = bundle();
    ASSERT_NE(b.plugin, nullptr);
    const std::array<std::pair<const char*, std::int32_t>, 2> ports{
        {{"operator", kParamOperator}, {"stream", kParamStream}}};
    const std::map<std::int32_t, std::size_t> settings{{kParamOperator, kNumOperations},
                                                       {kParamStream, kNumStreamModes}};
    for (auto [symbolText, parameter] : ports) {
        SCOPED_TRACE(symbolText);
        const Node symbol(lilv_new_string(b.world, symbolText));
        LilvScalePoints* points =
            lilv_port_get_scale_points(b.plugin, lilv_plugin_get_port_by_symbol(b.plugin, symbol.get()));
        ASSERT_NE(points, nullptr);
        std::set<std::string> labels;
        LILV_FOREACH(scale_points, i, points) {
            const LilvScalePoint* point = lilv_scale_points_get(points, i);
            const std::string label = lilv_node_as_string(lilv_scale_point_get_label(point));
            auto vst = newPluginInstance();
            vst->setParameter(parameter, lilv_node_as_float(lilv_scale_point_get_value(point)));
            EXPECT_EQ(label, withoutLeadingSpaces(vst->parameterDisplay(parameter)));
            labels.insert(label);
        }
        // The set keeps only distinct labels, so duplicate labels or a missing setting make the
        // count fall short of the operations or stream modes.
        EXPECT_EQ(labels.size(), settings.at(parameter));
        lilv_scale_points_free(points);
    }
}

// URIDs for lilv's state API: the host's side of the mapping.
class UridMap {
public:
    LV2_URID_Map* feature() { return &map_; }
    LV2_URID id(const char* uri) { return lookup(this, uri); }

private:
    // IDs are 1-based positions in uris_, so the first URI gets 1 and 0 is never handed out. A
    // repeated URI finds its old entry and gets the same ID.
    static LV2_URID lookup(LV2_URID_Map_Handle handle, const char* uri) {
        auto& uris = static_cast<UridMap*>(handle)->uris_;
        const auto found = std::find(uris.begin(), uris.end(), uri);
        if (found != uris.end()) return static_cast<LV2_URID>(found - uris.begin() + 1);
        uris.emplace_back(uri);
        return static_cast<LV2_URID>(uris.size());
    }
    std::vector<std::string> uris_;
    // The handle points back to this object, which is how the static lookup reaches uris_.
    LV2_URID_Map map_{this, lookup};
};

// The presets by label, each with the port values lilv restores from it.
struct Preset {
    // Values are keyed by port symbol; allFloats turns false if any value is not a 4-byte atom
    // Float.
    std::string label;
    std::map<std::string, float> values;
    bool allFloats = true;
};

// Presets are found as resources related to the plug-in with type pset:Preset. Each one is loaded
// before its label and state are read, because its data may live in a file of its own. A preset
// without a label gets "". A preset whose state lilv cannot build is skipped, so a later size
// check against the program count catches it.
std::vector<Preset> loadPresets(Bundle& b, UridMap& urids) {
    std::vector<Preset> presets;
    LilvNodes* related = lilv_plugin_get_related(b.plugin, b.uri("http://lv2plug.in/ns/ext/presets#Preset").get());
    const Node label = b.uri("http://www.w3.org/2000/01/rdf-schema#label");
    LILV_FOREACH(nodes, i, related) {
        const LilvNode* uri = lilv_nodes_get(related, i);
        lilv_world_load_resource(b.world, uri);
        Preset preset;
        const Node text(lilv_world_get(b.world, uri, label.get(), nullptr));
        preset.label = text ? lilv_node_as_string(text.get()) : "";
        LilvState* state = lilv_state_new_from_world(b.world, urids.feature(), uri);
        if (!state) continue;
        const LV2_URID floatType = urids.id("http://lv2plug.in/ns/ext/atom#Float");
        // The callback is a captureless lambda, so it can convert to lilv's function pointer; Sink
        // brings the preset and the Float URID in through the data pointer.
        struct Sink {
            Preset* preset;
            LV2_URID floatType;
        } sink{&preset, floatType};
        lilv_state_emit_port_values(
            state,
            [](const char* symbol, void* data, const void* value, std::uint32_t size, std::uint32_t type) {
                auto* s = static_cast<Sink*>(data);
                float x = 0.0f;
                if (type == s->floatType && size == sizeof x)
                    std::memcpy(&x, value, sizeof x);
                else
                    s->preset->allFloats = false;
                // A value of any other type is stored as 0 so its symbol still shows up, while the
                // cleared flag reports it. A repeated symbol keeps the last value.
                s->preset->values[symbol] = x;
            },
            &sink);
        lilv_state_free(state);
        presets.push_back(std::move(preset));
    }
    lilv_nodes_free(related);
    return presets;
}

// Selects programs 0 to kNumPrograms - 1 in turn on one instance and collects their names in
// program order.
std::vector<std::string> factoryProgramNames() {
    auto vst = newPluginInstance();
    std::vector<std::string> names;
    for (std::int32_t p = 0; p < kNumPrograms; ++p) {
        vst->dispatch(effSetProgram, 0, p);
        names.push_back(vst->programName());
    }
    return names;
}

// std::map iterates in key order, which is why the expected symbols are listed alphabetically.
// Sorting both lists compares labels and program names as multisets, whatever order lilv gives the
// presets in.
TEST(Lv2Bundle, OffersTheFactoryProgramsAsPresetsOfEveryControlPort) {
    Bundle& b = bundle();
    ASSERT_NE(b.plugin, nullptr);
    UridMap urids;
    const std::vector<Preset> presets = loadPresets(b, urids);
    std::vector<std::string> labels;
    for (const Preset& preset : presets) {
        SCOPED_TRACE(preset.label);
        labels.push_back(preset.label);
        EXPECT_TRUE(preset.allFloats);
        std::vector<std::string> symbols;
        for (const auto& [symbol, value] : preset.values) symbols.push_back(symbol);
        EXPECT_EQ(symbols, (std::vector<std::string>{"bitstream", "dry", "master", "operator", "stream", "wet",
                                                     "zero_correct"}));
    }
    std::vector<std::string> names = factoryProgramNames();
    std::sort(labels.begin(), labels.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(labels, names);
}

// Every 16-bit step of the wet path, and the inputs that wrap or are gated.
std::vector<float> everyStep() {
    std::vector<float> signal;
    // 65536 values from -1 to 1 - 2^-15 in steps of 2^-15. The extra values then cover
    // out-of-range, signed-zero, tiny, NaN, infinite and off-step inputs.
    for (std::int32_t k = -32768; k < 32768; ++k) signal.push_back(static_cast<float>(k) * 0x1p-15f);
    for (float x : {1.0f, 1.5f, -1.5f, 2.0f, 0.0f, -0.0f, 1e-30f, kNaN, kInfinity, 0.3f}) signal.push_back(x);
    return signal;
}

// An instance made by lilv from the bundle's manifest, as a host makes one.
class LilvRun {
public:
    // No features are passed, as the empty required-feature list allows. The controls array is a
    // member, so the addresses connected here stay valid for the instance's life, and writing to
    // it changes what the next run reads.
    explicit LilvRun(const LilvPlugin* plugin) : instance_(lilv_plugin_instantiate(plugin, 44100.0, nullptr)) {
        for (std::uint32_t i = 0; i < controls.size(); ++i)
            lilv_instance_connect_port(instance_, kFirstControl + i, &controls[i]);
    }
    ~LilvRun() { lilv_instance_free(instance_); }
    LilvRun(const LilvRun&) = delete;
    LilvRun& operator=(const LilvRun&) = delete;

    bool valid() const { return instance_ != nullptr; }
    // The output is sized like the input. Each render reconnects the audio ports and runs a full
    // activate, run and deactivate cycle over the whole signal.
    Stereo render(Stereo& in) {
        Stereo out{std::vector<float>(in.left.size()), std::vector<float>(in.right.size())};
        float* buffers[] = {in.left.data(), in.right.data(), out.left.data(), out.right.data()};
        for (std::uint32_t i = 0; i < 4; ++i) lilv_instance_connect_port(instance_, i, buffers[i]);
        lilv_instance_activate(instance_);
        lilv_instance_run(instance_, static_cast<std::uint32_t>(in.left.size()));
        lilv_instance_deactivate(instance_);
        return out;
    }

    // Zero-initialised, unlike Lv2Instance's defaults; the preset test overwrites the values
    // before each render anyway.
    std::array<float, 7> controls{};

private:
    LilvInstance* instance_;
};

// Whatever was on the ports before, a preset gives the sound of its program
// loaded into the VST 2 library as it starts.
TEST(Lv2Bundle, EachPresetRendersItsFactoryProgramBitForBit) {
    Bundle& b = bundle();
    ASSERT_NE(b.plugin, nullptr);
    const std::uint32_t seed = freshSeed();
    ZANDREL_TRACE_SEED(seed);
    std::mt19937 random(seed);
    UridMap urids;
    const std::vector<std::string> names = factoryProgramNames();
    std::vector<float> signal = everyStep();
    // The right channel is the signal reversed, so the two channels never carry the same sample at
    // the same frame.
    Stereo in{signal, {signal.rbegin(), signal.rend()}};
    const std::vector<Preset> presets = loadPresets(b, urids);
    ASSERT_EQ(presets.size(), names.size());
    for (const Preset& preset : presets) {
        SCOPED_TRACE(preset.label);
        // A label matching no program gives names.size(), which equals kNumPrograms and fails the
        // ASSERT_LT below.
        const auto program = std::find(names.begin(), names.end(), preset.label) - names.begin();
        ASSERT_LT(program, kNumPrograms);
        auto vst = newPluginInstance();
        vst->dispatch(effSetProgram, 0, program);
        Stereo expected{std::vector<float>(signal.size()), std::vector<float>(signal.size())};
        processSpan(*vst, in, expected, 0, static_cast<std::int32_t>(signal.size()), true);

        LilvRun lv2(b.plugin);
        ASSERT_TRUE(lv2.valid());
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        // A first render with random control values leaves the instance in some other state, so
        // the second render shows whether the preset values alone determine the sound.
        for (float& c : lv2.controls) c = unit(random);
        lv2.render(in);
        for (std::uint32_t i = 0; i < lv2.controls.size(); ++i)
            lv2.controls[i] = preset.values.at(kPorts[kFirstControl + i].symbol);
        const Stereo actual = lv2.render(in);
        EXPECT_EQ(firstDifference(actual.left, expected.left), -1) << "left channel";
        EXPECT_EQ(firstDifference(actual.right, expected.right), -1) << "right channel";
    }
}

}  // namespace
}  // namespace zandrel::test
