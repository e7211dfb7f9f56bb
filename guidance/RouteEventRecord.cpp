/*
 * Empties and copies event records field by field; copy construction and assignment are deleted,
 * so assign is how one record takes over another's contents.
 */
#include "guidance/RouteEventRecord.h"

namespace kelvor {

RouteEventRecord::RouteEventRecord() { reset(); }

void RouteEventRecord::reset() {
    word1 = 0;
    word2 = 0;
    index1 = -1;
    index2 = -1;
    index3 = -1;
    index4 = -1;
    text.clear();
    value1 = 0;
    value2 = 0;
    value3 = 0;
}

void RouteEventRecord::assign(const RouteEventRecord& other) {
    if (&other == this) {
        return;
    }
    // A field missing here would silently keep its old value.
    word1 = other.word1;
    word2 = other.word2;
    index1 = other.index1;
    index2 = other.index2;
    index3 = other.index3;
    index4 = other.index4;
    text = other.text;
    value1 = other.value1;
    value2 = other.value2;
    value3 = other.value3;
}

}  // namespace kelvor
