/*
 * Keeps one process-wide count, atomic because objects may be made and released on different
 * threads.
 */
#include "platform/winapi/outlook/OutlookObjects.h"

#include <atomic>

namespace kelvor {
namespace {

std::atomic<long> liveObjects{0};

}  // namespace

void OutlookObjects::made() { ++liveObjects; }
void OutlookObjects::gone() { --liveObjects; }
long OutlookObjects::live() { return liveObjects; }

}  // namespace kelvor
