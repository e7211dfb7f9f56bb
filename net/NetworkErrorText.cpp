/*
 * Chooses the text for an error code in a fixed order: two codes that bypass the table, then a
 * search of the constant table, and last a fallback that goes by the code's sign. The table holds
 * only text ids, which the passed TextSource turns into texts at each call.
 */
#include "net/NetworkErrorText.h"

#include "foundation/TextSource.h"
#include "foundation/TextTable.h"

namespace kelvor {

namespace {

struct ErrorText {
    int32_t code;
    int32_t textId;
    bool withName;
};

constexpr int32_t kGeneralErrorText = 28;
// Neither this code nor kNoText has a table row, so without their own checks both, being negative,
// would end in the general text.
constexpr int32_t kServerTextAsGiven = -34;
constexpr int32_t kNoText = -61;

constexpr ErrorText kErrorTexts[] = {
    {-1, 4, false},   {-2, 57, true},   {-3, 5, false},    {-4, 28, true},    {-5, 58, false},
    {-10, 28, false}, {-11, 28, false}, {-12, 7, false},   {-20, 8, true},    {-21, 9, true},
    {-30, 10, true},  {-31, 11, false}, {-32, 12, false},  {-33, 13, true},   {-40, 14, true},
    {-41, 15, true},  {-42, 16, true},  {-50, 18, true},   {-51, 19, false},  {-52, 20, false},
    {-53, 21, false}, {-54, 22, false}, {-55, 23, true},   {-56, 25, true},   {-57, 26, false},
    {-58, 27, false}, {-60, 28, false}, {-62, 29, true},   {-70, 30, false},  {-71, 30, false},
    {-80, 31, true},  {-90, 32, true},  {-100, 34, false}, {-101, 35, false}, {-114, 37, true},
    {-115, 37, true}, {-116, 37, true}, {81, 33, true},
};

}  // namespace

String networkErrorText(int32_t code, const String& serverText, const TextSource& texts,
                        const String& appName) {
    if (code == kServerTextAsGiven) {
        return serverText;
    }
    if (code == kNoText) {
        return String(u"");
    }
    for (const ErrorText& entry : kErrorTexts) {
        if (entry.code != code) {
            continue;
        }
        const String text = texts.getText(entry.textId);
        // Code -2 takes text 57 and puts appName in place of the tag; -1 takes text 4 as it is.
        return entry.withName ? TextTable::replaceTagInString(text, kAppNameTag, appName) : text;
    }
    // Reached only by codes without a row: -6 gets text 28, 82 the server's text.
    return code < 0 ? texts.getText(kGeneralErrorText) : serverText;
}

}  // namespace kelvor
