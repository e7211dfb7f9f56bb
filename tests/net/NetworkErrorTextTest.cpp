/*
 * Checks which text networkErrorText gives for a code, with one table of codes and expected
 * results run through a fake text source. The fake puts the id and an unfilled placeholder in its
 * texts, so a result shows both which text was picked and whether the application's name was
 * filled in. Codes outside the named ones split by sign in the table: negative ones end at text
 * 28, while zero and positive ones give the server's own text.
 */
#include "net/NetworkErrorText.h"

#include "foundation/TextSource.h"
#include "tests/support/NetFakes.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvor {
namespace {

// Every text names its id and asks for the application's name.
class IdTexts final : public TextSource {
public:
    String getText(int32_t id) const override {
        // Appends the number to "t", so id 57 gives "t57 <app_name>".
        return String(String(String("t"), id), " <app_name>");
    }
};

TEST(NetworkErrorTextTest, EveryCodeHasItsText) {
    struct Case {
        int32_t code;
        const char* text;
    };
    // Whether the placeholder is filled depends on the code, not on the text: -4 and -10 both pick
    // text 28, but only -4 expects "Kelvor" in it.
    const Case cases[] = {
        {-1, "t4 <app_name>"},
        {-2, "t57 Kelvor"},
        {-3, "t5 <app_name>"},
        {-4, "t28 Kelvor"},
        {-5, "t58 <app_name>"},
        {-10, "t28 <app_name>"},
        {-11, "t28 <app_name>"},
        {-12, "t7 <app_name>"},
        {-20, "t8 Kelvor"},
        {-21, "t9 Kelvor"},
        {-30, "t10 Kelvor"},
        {-31, "t11 <app_name>"},
        {-32, "t12 <app_name>"},
        {-33, "t13 Kelvor"},
        {-34, "from the server"},
        {-40, "t14 Kelvor"},
        {-41, "t15 Kelvor"},
        {-42, "t16 Kelvor"},
        {-50, "t18 Kelvor"},
        {-51, "t19 <app_name>"},
        {-52, "t20 <app_name>"},
        {-53, "t21 <app_name>"},
        {-54, "t22 <app_name>"},
        {-55, "t23 Kelvor"},
        {-56, "t25 Kelvor"},
        {-57, "t26 <app_name>"},
        {-58, "t27 <app_name>"},
        {-60, "t28 <app_name>"},
        {-61, ""},
        {-62, "t29 Kelvor"},
        {-70, "t30 <app_name>"},
        {-71, "t30 <app_name>"},
        {-80, "t31 Kelvor"},
        {-90, "t32 Kelvor"},
        {-100, "t34 <app_name>"},
        {-101, "t35 <app_name>"},
        {-114, "t37 Kelvor"},
        {-115, "t37 Kelvor"},
        {-116, "t37 Kelvor"},
        {81, "t33 Kelvor"},
        // Codes the table does not name.
        {-59, "t28 <app_name>"},
        {-113, "t28 <app_name>"},
        {-128, "t28 <app_name>"},
        {0, "from the server"},
        {5, "from the server"},
        {127, "from the server"},
    };
    const IdTexts texts;
    for (const Case& c : cases) {
        // The server's text goes in for each code, so a row expecting a "t" text also shows that
        // the server's text was passed over.
        EXPECT_EQ(testing::textOf(
                      networkErrorText(c.code, String("from the server"), texts, String("Kelvor"))),
                  c.text)
            << c.code;
    }
}

}  // namespace
}  // namespace kelvor
