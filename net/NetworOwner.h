// What the request queue needs of the program that owns it: the platform, the scheduler, the
// configuration, and the user's network connection. The core implements it; tests fake it.
#pragma once

namespace kelvor {

class NetConfigReader;
class NetworkServices;
class Scheduler;
class TimeServices;

class NetworOwner {
public:
    virtual ~NetworOwner() = default;

    // The platform's network and clock, which the queue's requests use.
    virtual NetworkServices& network() = 0;
    virtual TimeServices& time() = 0;
    virtual Scheduler& scheduler() = 0;
    virtual const NetConfigReader& netConfig() const = 0;
    // Lets the user choose the network connection; true when the choice is shown, after which
    // the queue holds its requests until it is enabled again.
    virtual bool chooseConnection() = 0;
    // Writes the configured access point to the device and keeps its destination as the
    // user's connection (cleared when that fails).
    virtual void provisionConnection() = 0;
};

}  // namespace kelvor
