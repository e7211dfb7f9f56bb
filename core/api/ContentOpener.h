// What the core asks of the content handler (handler 1000) when a server content page opens.
#pragma once

namespace kelvor {

class PlaceRequester;
class String;

class ContentOpener {
public:
    virtual ~ContentOpener() = default;

    // The page that the next opening shows.
    virtual void setPage(const String& name, const String& reference) = 0;
    // Opens the page's content for item.
    virtual void openItemContent(PlaceRequester* item) = 0;
};

}  // namespace kelvor
