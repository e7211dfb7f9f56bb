/*
 * Hands the core its drawing target, requests, players and text boxes, with factories looked up at
 * each call so the harness can set them late.
 */
#include "tests/support/app/HarnessServices.h"

#include "platform/HttpRequest.h"
#include "platform/SoundPlayer.h"

namespace kelvor {

HarnessServices::HarnessServices(const std::string& root, int32_t width, int32_t height,
                                 DrawingServices* drawing)
    : files_(root), drawing_(drawing != nullptr ? drawing : &fakeDrawing_) {
    // Sized even when the test's drawing is used, since backBuffer() still reads fakeDrawing_.
    fakeDrawing_.setBackBuffer(width, height);
}

std::unique_ptr<HttpRequest> HarnessServices::CreateHttpRequest(HttpListener& listener,
                                                                const String& url,
                                                                ByteStream& response) {
    return httpFactory ? httpFactory(listener, url, response) : nullptr;
}

std::unique_ptr<SoundPlayer> HarnessServices::GetMediaPlayer() {
    return mediaPlayerFactory ? mediaPlayerFactory() : nullptr;
}

std::unique_ptr<TextBox> HarnessServices::CreateTextBox() {
    auto box = std::make_unique<RecordingTextBox>();
    // The shared state outlives the box, which the caller owns and may destroy first.
    textBoxes.push_back(box->state());
    return box;
}

}  // namespace kelvor
