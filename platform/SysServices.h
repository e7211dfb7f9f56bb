// The one services object through which the portable core reaches the platform. It is the sum
// of small role interfaces, and a portable class takes the narrowest role it uses, so that it
// can be built and tested against that role alone:
//
// | Role              | Operations                                     | Taken by (for example)   |
// |-------------------|------------------------------------------------|--------------------------|
// | TimeServices      | GetDateTimeText, GetUptimeMillis,              | the Scheduler (as its    |
// |   (a Clock)       | GetLocalSecondsOfDay                           | Clock), NavSession,      |
// |                   |                                                | RouteData, NetRequest    |
// | FileServices      | CreateFile, DeleteFile, RenameFile, and        | Settings, CountryTable,  |
// |                   | readWholeFile over them                        | ResourceSync, SoundTable,|
// |                   |                                                | PromptPlayer, AuditData  |
// | DrawingServices   | GetImageResourcePath, GetBackBuffer,           | SessionConfig (fonts),   |
// |                   | RepaintAll, RepaintRect, CreateFont,           | CountryEntry and         |
// |                   | CreateMutableImage, LoadSplashImage,           | NameElement (images),    |
// |                   | CreateImageFromBytes, CreateImageFromPixels,   | the screens              |
// |                   | LoadImage                                      |                          |
// | NetworkServices   | CreateHttpRequest, CloseNetworkSession,        | NetRequest, NetworManager|
// |                   | CreateSocket, IsConfiguredDestinationValid,    | ResponseReader (Gunzip), |
// |                   | EnumNetworkDestinations, ProvisionAccessPoint, | Settings (provisioning)  |
// |                   | RequestConnectionChoice,                       |                          |
// |                   | GetSelectedDestinationName, Gunzip             |                          |
// | MediaServices     | GetMediaPlayer                                 | the core (its player)    |
// | MessagingServices | SendSms, StartListenInbox, ChooseContact,      | places: SMS, inbox,      |
// |                   | ChooseContactPhoneNumber,                      | contacts, the requests   |
// |                   | StartContactRequestListener                    | of the extension         |
// | ShellServices     | ExitApplication, HasConsole, OpenUrl,          | the core, the screens    |
// |                   | ShowInputPanel, GetInputPanelHeight,           | that take text           |
// |                   | RefreshInputPanelLayout, SetInputPanelDocked,  |                          |
// |                   | CreateTextBox, SetKeyInputMode                 |                          |
//
// Only what builds the program's objects (the core) and the platform layers hold the whole
// object. File names are relative to the program's root, "/" or "\" separating folders; a
// name that leaves the root is refused. Every operation runs on the scheduler's thread under
// the global lock; objects that report from threads of their own (HTTP requests, sockets, the
// media player, SMS, the inbox, the request queue) take that lock around each report.
#pragma once

#include "platform/DrawingServices.h"
#include "platform/FileServices.h"
#include "platform/MediaServices.h"
#include "platform/MessagingServices.h"
#include "platform/NetworkServices.h"
#include "platform/ShellServices.h"
#include "platform/TimeServices.h"

namespace kelvor {

class SysServices : public TimeServices,
                    public FileServices,
                    public DrawingServices,
                    public NetworkServices,
                    public MediaServices,
                    public MessagingServices,
                    public ShellServices {
public:
    ~SysServices() override = default;

    // Blocks the calling thread for ms milliseconds (the core's wait between two questions to
    // a device that has no answer yet).
    virtual void Sleep(int32_t ms) = 0;
};

}  // namespace kelvor
