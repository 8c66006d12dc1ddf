// JSON: any bytes a plug-in returns still make a valid document, and floats
// print short yet read back as the same float.
#include "Json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace zandrel::tool {
namespace {

TEST(Json, KeepsValidUtf8AndReadsOtherBytesAsLatin1) {
    const struct {
        std::string bytes, text;
    } cases[] = {
        {"  Dry Mix", "  Dry Mix"},
        {"tab\there\n", "tab\there\n"},                            // controls are nlohmann's to escape
        {"caf\xC3\xA9", "caf\xC3\xA9"},                            // UTF-8 é passes through
        {"\xE2\x82\xAC 5", "\xE2\x82\xAC 5"},                      // the euro sign, three bytes
        {"caf\xE9", "caf\xC3\xA9"},                                // Latin-1 é
        {"\xC3", "\xC3\x83"},                                      // a lead byte cut short
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},              // an encoded surrogate is not UTF-8
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                          // an overlong slash
        {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},  // above U+10FFFF
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(utf8Text(c.bytes), c.text);
        // nlohmann-json refuses invalid UTF-8 when it writes: the converted text never is.
        EXPECT_NO_THROW((void)nlohmann::json(utf8Text(c.bytes)).dump());
    }
}

TEST(Json, FloatsPrintShortAndReadBackAsTheSameFloat) {
    for (const float value : {0.0f, 0.5f, 1.0f, 0.0629f, 1.0f / 3.0f, 1e-30f, -2.5e7f, 0.062899999f, 1e-45f,
                              std::numeric_limits<float>::max()}) {
        SCOPED_TRACE(value);
        const std::string text = nlohmann::json(shortestFloat(value)).dump();
        EXPECT_EQ(static_cast<float>(std::strtod(text.c_str(), nullptr)), value) << text;
        EXPECT_LE(text.size(), 15u) << text;
    }
    EXPECT_EQ(nlohmann::json(shortestFloat(0.0629f)).dump(), "0.0629");
    EXPECT_EQ(nlohmann::json(shortestFloat(std::numeric_limits<float>::quiet_NaN())).dump(), "null");
    EXPECT_EQ(nlohmann::json(shortestFloat(-INFINITY)).dump(), "null");
}

}  // namespace
}  // namespace zandrel::tool
