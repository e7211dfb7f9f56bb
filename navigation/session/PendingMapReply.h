#pragma once
// Someone waiting on the navigation handler for the view it asks next: the picture to show in
// place of the server's, and the target the NavHelper hands on for a record that is not a route
// to a place. The handler holds one at a time and lets go of it when the request it waits for
// ends, however it ends (a view, a failure, a cancel), or when a new start drops it.

#include "foundation/Location.h"
#include "foundation/SharedRef.h"
#include "platform/Image.h"

namespace kelvor {

class RouteResult;

class PendingMapReply {
public:
    virtual ~PendingMapReply() = default;

    // The picture the view answer shows instead of the server's; empty keeps the server's.
    virtual SharedRef<Image> picture() const = 0;
    // The record the NavHelper chose and its place.
    virtual void onTargetChosen(const RouteResult& record, const SharedRef<Location>& place) = 0;
};

}  // namespace kelvor
