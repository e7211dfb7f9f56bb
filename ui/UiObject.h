// The root of the toolkit's classes: what lets their owners delete any of them through one base.
#pragma once

namespace kelvor {

class UiObject {
public:
    virtual ~UiObject() = default;

protected:
    UiObject() = default;
    UiObject(const UiObject&) = default;
    UiObject& operator=(const UiObject&) = default;
};

}  // namespace kelvor
