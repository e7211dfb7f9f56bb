/*
 * Maps one category bit to its pack name by exact match, so a combined mask such as 3, kPoi with
 * kCountries, reaches the default and gives an empty text.
 */
#include "core/ResourceCategory.h"

namespace kelvor {

String resourceCategoryName(int32_t category) {
    switch (category) {
        case ResourceCategory::kPoi:
            return String(u"poi");
        case ResourceCategory::kCountries:
            return String(u"countries");
        case ResourceCategory::kText:
            return String(u"text");
        case ResourceCategory::kSounds:
            return String(u"sounds");
        case ResourceCategory::kImages:
            return String(u"images");
        case ResourceCategory::kScreens:
            return String(u"cdeck");
        default:
            return String(u"");
    }
}

}  // namespace kelvor
