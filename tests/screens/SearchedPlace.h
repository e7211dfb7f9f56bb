// A house as the address search hands it on: written in the server's place form and read back
// as the search reads its results, so that it carries the address texts and the description
// line but no title.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "foundation/SharedRef.h"
#include "net/codec/PlaceFormWriter.h"

namespace kelvor::screentest {

inline SharedRef<Location> searchedHouse(LocationContext& context, const std::string& number,
                                         const std::string& street, const std::string& city) {
    PlaceFormWriter::Place form;
    form.kind = 1;
    form.texts = {"GB--", city, street, number, "", "", number + " " + street + ", " + city};
    form.latitude = 51500000;
    form.longitude = -120000;
    ByteStream out(512);
    EXPECT_EQ(PlaceFormWriter::writePlace(out, form), ByteStream::kOk);
    ByteStream in(out.readPointer(), out.available());
    int8_t kind = 0;
    EXPECT_EQ(in.readByte(kind), ByteStream::kOk);
    auto place = std::make_unique<AppLocation>(context, kind);
    EXPECT_EQ(place->readFrom(in, false, true), ByteStream::kOk);
    EXPECT_TRUE(place->title.isNull());
    return SharedRef<Location>(std::move(place));
}

}  // namespace kelvor::screentest
