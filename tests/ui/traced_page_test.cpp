/*
 * Checks how dataText turns a std::any into text and which lines a TracedPage writes to the log.
 * The first test runs a table of values through dataText. The second drives one page through its
 * three handlers under a single LogCapture and compares the whole list at the end, so the order of
 * its calls matters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "ui/DataText.h"
#include "ui/TracedPage.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

struct Payload {};

struct TextCase {
    std::any data;
    std::string text;
};

TEST(DataText, RendersStringsAndNumbersPlainlyAndOtherObjectsByType) {
    // Held as a pointer so that the any stores a const char*, a separate type from the std::string
    // case.
    const char* cString = "quendrix";
    const std::vector<TextCase> cases = {
        {std::string("quendrix"), "quendrix"},
        {cString, "quendrix"},
        {42, "42"},
        {-7L, "-7"},
        {1.5f, "1.5"},
        {0.1, "0.1"},
        {true, "true"},
        {'c', "c"},
        {std::any(), ""},
        {Payload{}, "(anonymous namespace)::Payload"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(dataText(c.data), c.text);
}

class Traced : public TracedPage {
public:
    std::string GetPageName() const override { return "Traced"; }
};

TEST(TracedPage, WritesOneErrorLinePerCallAndNoneForMissingData) {
    Traced page;
    engine::LogCapture log;

    page.OnReceiveData(std::any());
    page.OnReceiveData(std::string("hello"));
    page.OnReceiveData(3);
    page.Refresh(std::string("quendrix"));
    page.Refresh(std::any());
    page.OnUIMessage(UIMEssageType::PopPage, "SurePage");
    page.OnUIMessage(UIMEssageType::PushScene, "PreScene");

    EXPECT_THAT(log.infos(), IsEmpty());
    // ElementsAre fixes both count and order: seven calls give six lines, so the empty
    // OnReceiveData wrote nothing while the empty Refresh still wrote its line.
    EXPECT_THAT(log.errors(), ElementsAre("OnReceiveData is hello", "OnReceiveData is 3",
                                          "oxu the page ShowInfoPage Refresh.", "oxu the page ShowInfoPage Refresh.",
                                          "Message type is PopPage SurePage", "Message type is PushScene PreScene"));
}

}  // namespace
