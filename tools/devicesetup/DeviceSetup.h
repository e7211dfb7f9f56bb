// What an installer of a demo phone does before the first start: the program's settings file
// with the server to use (named in the installation's configuration too) and the test drive on,
// and the device folder around the program (the media player control registered, the Pocket
// Outlook application registered and the contacts store laid when given, the Internet
// destination connected and chosen, the phone's identity, the screen's size).
#pragma once

#include <string>

namespace kelvor {

class CustomizationDefaults;
class FileServices;

class DeviceSetup {
public:
    struct Options {
        std::string root;         // the program root: its res/ is read, data/ is written
        std::string device;       // the device folder, made when missing
        std::string serverUrl;    // the navigation server, as settings tag 2 keeps it
        std::string mediaPlayer;  // the media player control's library (absolute path)
        std::string outlook;      // the Pocket Outlook application's library; none: not registered
        std::string contacts;     // a contacts store copied as the device's; none: no store
        int width = 240;
        int height = 320;
    };

    // The player's class id, whose InprocServer32 entry names the control's library.
    static constexpr const char* kPlayerClassId = "{6BF52A52-394A-11D3-B153-00C04F79FAA6}";
    // The Pocket Outlook application's class id, registered the same way.
    static constexpr const char* kOutlookClassId = "{05058F23-20BE-11D2-8F18-0000F87A4335}";
    // The connection manager's Internet destination network.
    static constexpr const char* kInternetDestination = "{436EF144-B4FB-4863-A041-8F905A62C572}";
    // What the connection manager answers for every connection: connected.
    static constexpr int kConnected = 16;

    explicit DeviceSetup(Options options) : options_(std::move(options)) {}

    // Writes the settings, then the device folder; false with a message in error for the first
    // step that failed (what was written before it stays).
    [[nodiscard]] bool run(std::string& error) const;

    // Reads "--root DIR --device DIR --server URL --player FILE [--outlook FILE]
    // [--contacts FILE] [--width N --height N]";
    // false with a message for an unknown flag, a missing value or a missing required flag.
    [[nodiscard]] static bool parse(int argc, const char* const* argv, Options& options,
                                    std::string& error);
    static const char* usage();

    // Where the installation's configuration items lie in the program root.
    static constexpr const char* kCustomizationPath = "res/customization.bin";

private:
    [[nodiscard]] bool writeSettings(std::string& error) const;
    [[nodiscard]] bool nameServerInConfiguration(FileServices& files,
                                                 CustomizationDefaults& config) const;
    [[nodiscard]] bool writeDevice(std::string& error) const;

    Options options_;
};

}  // namespace kelvor
