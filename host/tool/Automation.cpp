/*
 * Loads automation keyframes from JSON and replays them during a render. load() parses the file,
 * turns each key into a parameter index through the caller's Resolver, and has FileReader check
 * each keyframe list and turn times into sample numbers. During the render, stretch() tells the
 * caller how many frames it may process before a value changes, and apply() at each such position
 * sets, through the Setter, only the parameters whose value moved since they were last set.
 * valueAt() interpolates linearly between the keyframes around a position.
 */
#include "Automation.h"

#include "Text.h"
#include "ToolError.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zandrel::tool {
namespace {

using Json = nlohmann::json;

// The latest keyframe at or before `position`, or -1 before the first.
std::ptrdiff_t keyframeBefore(const std::vector<Keyframe>& keyframes, std::int64_t position) {
    // upper_bound finds the first keyframe strictly after position, so with samples {0, 100, 100,
    // 200} position 100 gives index 2, the later of the equal pair, and a jump takes effect at its
    // exact sample.
    const auto after = std::upper_bound(keyframes.begin(), keyframes.end(), position,
                                        [](std::int64_t p, const Keyframe& k) { return p < k.sample; });
    return (after - keyframes.begin()) - 1;
}

// Compares bit patterns, so -0 and +0 count as different values.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class FileReader {
public:
    FileReader(const std::string& path, double rate) : path_(path), rate_(rate) {}

    [[noreturn]] void fail(const std::string& place, const std::string& why) const {
        throw ToolError(ExitCode::kBadOption, path_ + ": " + place + why);
    }

    // Refuses a non-array or empty list and any keyframe earlier than the one before it; equal
    // samples pass and make a jump.
    std::vector<Keyframe> keyframes(const Json& list, const std::string& key) const {
        const std::string place = "\"" + key + "\"";
        if (!list.is_array() || list.empty()) fail(place, ": expected an array of keyframes");
        std::vector<Keyframe> keyframes;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string here = place + ", keyframe " + std::to_string(i + 1);
            const Keyframe k = keyframe(list[i], here);
            if (!keyframes.empty() && k.sample < keyframes.back().sample)
                fail(here, ": it comes before the keyframe ahead of it; keyframes go in time order");
            keyframes.push_back(k);
        }
        return keyframes;
    }

private:
    Keyframe keyframe(const Json& item, const std::string& here) const {
        if (!item.is_object())
            fail(here, ": expected {\"time\": SECONDS, \"value\": V} or {\"sample\": N, \"value\": V}");
        for (const auto& [name, _] : item.items())
            if (name != "time" && name != "sample" && name != "value")
                fail(here, ": unknown member \"" + name + "\" (a keyframe has time or sample, and value)");
        const bool hasTime = item.contains("time"), hasSample = item.contains("sample");
        // hasTime == hasSample catches both a keyframe with neither and one with both.
        if (hasTime == hasSample) fail(here, ": give either \"time\" or \"sample\"");
        if (!item.contains("value")) fail(here, ": \"value\" is missing");
        const Json& value = item["value"];
        if (!value.is_number() || !(value.get<double>() >= 0.0 && value.get<double>() <= 1.0))
            fail(here, ": \"value\" must be a number from 0 to 1");
        std::int64_t sample = 0;
        if (hasSample) {
            const Json& s = item["sample"];
            if (!s.is_number_integer() || s.get<std::int64_t>() < 0)
                fail(here, ": \"sample\" must be a whole number, 0 or more");
            sample = s.get<std::int64_t>();
        } else {
            const Json& t = item["time"];
            // Within a day of audio, so the sample number stays far from overflow.
            if (!t.is_number() || !(t.get<double>() >= 0.0 && t.get<double>() <= 86400.0))
                fail(here, ": \"time\" must be a number of seconds, from 0 to 86400");
            // Rounded to nearest, so 2.5 s at 44100 Hz is sample 110250.
            sample = std::llround(t.get<double>() * rate_);
        }
        return {sample, static_cast<float>(value.get<double>())};
    }

    std::string path_;
    double rate_;
};

}  // namespace

// lastSet_ starts empty for every parameter, so the first apply() sets all of them; a step below 1
// becomes 1, which keeps stretch()'s modulo off zero.
Automation::Automation(std::vector<AutomatedParameter> parameters, std::int32_t step)
    : parameters_(std::move(parameters)), lastSet_(parameters_.size()), step_(std::max(1, step)) {}

Automation Automation::load(const std::string& path, double sampleRate, std::int32_t step, const Resolver& resolve) {
    const std::string content = readWholeFile(path);
    Json document;
    try {
        document = Json::parse(content);
    } catch (const Json::parse_error& error) {
        throw ToolError(ExitCode::kBadOption, path + " is not JSON: " + error.what());
    }
    const FileReader read(path, sampleRate);
    if (!document.is_object())
        read.fail("", "expected an object whose keys name parameters, each with an array of keyframes");
    std::vector<AutomatedParameter> parameters;
    for (const auto& [key, list] : document.items()) {
        // Duplicates are caught by index, so a name and a number that resolve to the same
        // parameter also count as twice.
        const std::int32_t index = resolve(path + ":", key);
        for (const AutomatedParameter& p : parameters)
            if (p.index == index)
                read.fail("\"" + key + "\"", ": parameter " + std::to_string(index) + " is automated twice");
        parameters.push_back({index, read.keyframes(list, key)});
    }
    return Automation(std::move(parameters), step);
}

// Needs a non-empty keyframe list; load() refuses empty ones.
float Automation::valueAt(const AutomatedParameter& parameter, std::int64_t position) {
    const std::vector<Keyframe>& k = parameter.keyframes;
    const std::ptrdiff_t before = keyframeBefore(k, position);
    if (before < 0) return k.front().value;
    const auto i = static_cast<std::size_t>(before);
    if (i + 1 == k.size()) return k.back().value;
    const Keyframe& a = k[i];
    const Keyframe& b = k[i + 1];
    // Here b.sample is above position and a.sample at or below it, so the divisor is positive;
    // keyframes 0 at sample 0 and 1 at sample 100 give 0.25 at position 25.
    const double t = static_cast<double>(position - a.sample) / static_cast<double>(b.sample - a.sample);
    const double from = a.value, to = b.value;
    return static_cast<float>(from + (to - from) * t);
}

void Automation::apply(std::int64_t position, const Setter& set) {
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        const float value = valueAt(parameters_[i], position);
        // A value bit-identical to the last one set is skipped, so a held value is set only once.
        if (lastSet_[i] && sameBits(*lastSet_[i], value)) continue;
        set(parameters_[i].index, value);
        lastSet_[i] = value;
    }
}

// The smallest distance over all parameters to their next keyframe; while a parameter moves
// between two different values it also stops at the next multiple of the step, so with step 32
// position 40 gives at most 24.
std::int64_t Automation::stretch(std::int64_t position) const {
    std::int64_t frames = kForever;
    for (const AutomatedParameter& p : parameters_) {
        const std::vector<Keyframe>& k = p.keyframes;
        const std::ptrdiff_t before = keyframeBefore(k, position);
        const auto next = static_cast<std::size_t>(before + 1);
        // Past a parameter's last keyframe its value never changes again, so it adds no limit.
        if (next >= k.size()) continue;
        frames = std::min(frames, k[next].sample - position);
        // Before the first keyframe (before < 0) the value holds, so only the distance to that
        // keyframe counts.
        const bool moving = before >= 0 && !sameBits(k[static_cast<std::size_t>(before)].value, k[next].value);
        if (moving) frames = std::min(frames, step_ - position % step_);
    }
    return frames;
}

}  // namespace zandrel::tool
