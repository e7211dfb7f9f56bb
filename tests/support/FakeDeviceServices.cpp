/*
 * Holds the parts of the fake device that need more than a one-line answer: the default sound
 * format, the GPS reader made by the test's factory, and the scripted failures of the cell query.
 */
#include "tests/support/FakeDeviceServices.h"

#include "foundation/PositionSource.h"

namespace kelvor {

FakeDeviceServices::FakeDeviceServices()
    : soundFormat{{1, String("MP3")},
                  {4, String("32")},
                  {2, String("5")},
                  {7, String("0.9")},
                  {10, String("22050.0")}} {
    for (String& text : cellTexts) {
        text = String(u"");
    }
}

std::unique_ptr<PositionSource> FakeDeviceServices::CreateGpsReader() {
    return gpsReaderFactory ? gpsReaderFactory() : nullptr;
}

bool FakeDeviceServices::QueryCellularName(const String& number) {
    numbersCalled.push_back(number);
    return callPlaced;
}

int32_t FakeDeviceServices::GetClipTiming(int32_t& perByte, int32_t& fixed) {
    perByte = microsPerByte;
    fixed = fixedMicros;
    return perByte;
}

bool FakeDeviceServices::GetCellInfo(CellTexts& texts) {
    ++cellInfoCalls;
    // With cellInfoFailures at 2, the first two calls clear the caller's texts and answer false,
    // and the third delivers cellTexts; the call counter then stands at 3.
    if (cellInfoFailures > 0) {
        --cellInfoFailures;
        for (String& text : texts) {
            text = String(u"");
        }
        return false;
    }
    texts = cellTexts;
    return true;
}

}  // namespace kelvor
