/*
 * Turns one mp3 file into a single run of interleaved samples in memory. decode() checks the
 * file's kind and size, limits libmpg123 to 16-bit output, then reads buffer after buffer until
 * the end, an error or a change of format. What was decoded before an error or a change is kept
 * and counts as success.
 */
#include "platform/winapi/media/ClipDecoder.h"

#include <mpg123.h>
#include <sys/stat.h>

#include <memory>

namespace kelvor {

namespace {

struct HandleDeleter {
    // Runs on every return once the handle exists, also when the open failed.
    void operator()(mpg123_handle* handle) const {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};

}  // namespace

bool ClipDecoder::decode(const std::string& path, DecodedClip& clip) {
    clip = DecodedClip();
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<size_t>(status.st_size) > kMaxFileBytes) {
        return false;
    }
    int error = MPG123_OK;
    std::unique_ptr<mpg123_handle, HandleDeleter> handle(mpg123_new(nullptr, &error));
    if (!handle) {
        return false;
    }
    // Every rate, 16-bit signed, mono or stereo; the joined clips' header frames as frames.
    mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_IGNORE_INFOFRAME | MPG123_QUIET, 0.0);
    mpg123_param(handle.get(), MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
    // Clears the accepted formats first, so that only the 16-bit ones added below can come out;
    // the reading loop takes the bytes as int16_t.
    mpg123_format_none(handle.get());
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i) {
        mpg123_format(handle.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    if (mpg123_open(handle.get(), path.c_str()) != MPG123_OK) {
        return false;
    }
    unsigned char buffer[16384];
    for (;;) {
        size_t done = 0;
        const int result = mpg123_read(handle.get(), buffer, sizeof buffer, &done);
        if (result == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            mpg123_getformat(handle.get(), &rate, &channels, &encoding);
            // A clip of another format in the middle ends what can be played as one.
            if (clip.rate != 0 && (rate != clip.rate || channels != clip.channels)) {
                break;
            }
            clip.rate = rate;
            clip.channels = channels;
        }
        const auto* samples = reinterpret_cast<const int16_t*>(buffer);
        // A read can return samples together with a result that ends the loop, so they are
        // appended before the result is judged. A full buffer adds 16384 / 2 = 8192 samples.
        clip.samples.insert(clip.samples.end(), samples, samples + done / sizeof(int16_t));
        if (result == MPG123_DONE || (result != MPG123_OK && result != MPG123_NEW_FORMAT)) {
            break;
        }
    }
    return clip.rate > 0 && clip.channels > 0 && clip.frames() > 0;
}

}  // namespace kelvor
