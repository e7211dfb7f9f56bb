/*
 * Gives a replay empty platform services: the creators make nothing and answer null, and the date
 * and time texts are fixed words. Code that runs under a replay must therefore check for null
 * before it uses a font, image, request, socket, player, text box or file.
 */
#include "tools/replay/ReplayServices.h"

#include "platform/File.h"
#include "platform/Font.h"
#include "platform/HttpRequest.h"
#include "platform/Image.h"
#include "platform/Socket.h"
#include "platform/SoundPlayer.h"
#include "platform/TextBox.h"

namespace kelvor {

// The texts do not follow the clock or the seconds of day that the replay sets.
void ReplayServices::GetDateTimeText(String& date, String& time) {
    date = String("replay");
    time = String("replay");
}

std::unique_ptr<Font> ReplayServices::CreateFont(int32_t, int32_t) { return nullptr; }
std::unique_ptr<Image> ReplayServices::CreateMutableImage(int32_t, int32_t) { return nullptr; }
std::unique_ptr<Image> ReplayServices::LoadSplashImage(int32_t) { return nullptr; }
std::unique_ptr<Image> ReplayServices::CreateImageFromBytes(std::span<const uint8_t>) {
    return nullptr;
}
std::unique_ptr<Image> ReplayServices::CreateImageFromPixels(std::span<const uint32_t>, int32_t,
                                                             int32_t, bool) {
    return nullptr;
}
std::unique_ptr<Image> ReplayServices::LoadImage(int32_t) { return nullptr; }
// The listener and the stream are left untouched: no request starts, so nothing is reported back
// through them.
std::unique_ptr<HttpRequest> ReplayServices::CreateHttpRequest(HttpListener&, const String&,
                                                               ByteStream&) {
    return nullptr;
}
std::unique_ptr<Socket> ReplayServices::CreateSocket(SocketListener&, int32_t) { return nullptr; }
std::unique_ptr<SoundPlayer> ReplayServices::GetMediaPlayer() { return nullptr; }
std::unique_ptr<TextBox> ReplayServices::CreateTextBox() { return nullptr; }
std::unique_ptr<File> ReplayServices::CreateFile() { return nullptr; }

}  // namespace kelvor
