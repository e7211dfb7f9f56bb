#pragma once
// The guidance screen's link to the real drive: the route session and its NavHelper (the route
// events ahead and the traffic alternatives the NavHelper's controller holds), and the core's
// image lookups for the maneuver and route-event pictures.

#include <cstdint>

#include "navigation/session/GuidanceLink.h"

namespace kelvor {

class NavigatorCore;
class RouteSession;
class TrafficRoutesController;

class RouteSessionGuidance final : public GuidanceLink {
public:
    RouteSessionGuidance(RouteSession& session, NavigatorCore& core);

    int32_t guidanceState() const override;
    void toggleMute() override;
    bool promptsMuted() const override;
    void recalculate(int32_t kind) override;
    void toggleDisplayMode() override;
    void toggleViewSetting() override;
    void setViewSize(int32_t width, int32_t height, bool force) override;
    void reportDisplayLimits(int32_t a, int32_t b) override;
    // Asks the player whether it is idle while the sound byte is set, and uses no answer.
    void promptHook() override;
    bool openPanelRequested(int32_t screenId) const override;
    void clearOpenPanelRequest(int32_t screenId) override;
    GuidanceRenderer* mapView() const override;
    void showNavigationScreen() override;
    void showItineraryList() override;
    void showItinerary() override;
    void showUpdateScreen() override;
    void requestRouteUpdate() override;
    void openPositionInfo() override;
    bool routeEventAhead(EventAhead& out) const override;
    SharedRef<Image> maneuverImage(int32_t mark, bool day) override;
    SharedRef<Image> routeEventImage(int32_t kind) override;
    SharedRef<Image> largeManeuverImage(int32_t mark) override;
    SharedRef<Image> nextManeuverImage(int32_t mark) override;
    int32_t alternativeCount() const override;
    int32_t offerDeadline() const override;
    void acceptFirstAlternative() override;
    void showAlternatives() override;

private:
    // The NavHelper's traffic alternatives; null before the first route or without the online
    // configuration.
    TrafficRoutesController* trafficRoutes() const;

    RouteSession& session_;
    NavigatorCore& core_;
};

}  // namespace kelvor
