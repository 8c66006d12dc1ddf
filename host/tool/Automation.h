// Parameters that move during a render, read from a JSON file of keyframes:
//   {"Master": [{"time": 0, "value": 0}, {"time": 2.5, "value": 1}],
//    "3": [{"sample": 44100, "value": 0.25}]}
// Keys name parameters (by index or name); values are normalised. Between two
// keyframes the value moves linearly; before the first the first holds, after
// the last the last. A keyframe's value is in effect from its exact sample.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace zandrel::tool {

struct Keyframe {
    std::int64_t sample;
    float value;
};

struct AutomatedParameter {
    std::int32_t index;
    std::vector<Keyframe> keyframes;  // in order; equal samples make a jump
};

class Automation {
public:
    // Finds a parameter's index from a key; `where` names the place for its errors.
    using Resolver = std::function<std::int32_t(const std::string& where, const std::string& key)>;
    using Setter = std::function<void(std::int32_t index, float value)>;
    static constexpr std::int64_t kForever = std::numeric_limits<std::int64_t>::max();

    Automation() = default;
    Automation(std::vector<AutomatedParameter> parameters, std::int32_t step);

    // Reads the file; times become samples at `sampleRate`, rounded to nearest.
    // Throws ToolError(kFileMissing) or ToolError(kBadOption) naming the place.
    static Automation load(const std::string& path, double sampleRate, std::int32_t step, const Resolver& resolve);

    bool empty() const { return parameters_.empty(); }
    const std::vector<AutomatedParameter>& parameters() const { return parameters_; }

    // Every parameter's value at `position`: the linear move between the keyframes around it.
    static float valueAt(const AutomatedParameter& parameter, std::int64_t position);
    // Sets each parameter whose value at `position` differs from the one it last set.
    void apply(std::int64_t position, const Setter& set);
    // Frames from `position` over which the values stay as apply() left them:
    // up to the next keyframe, and at most to the next multiple of the step
    // while a value moves; kForever once nothing moves again.
    std::int64_t stretch(std::int64_t position) const;

private:
    std::vector<AutomatedParameter> parameters_;
    std::vector<std::optional<float>> lastSet_;
    std::int64_t step_ = 32;
};

}  // namespace zandrel::tool
