/*
 * Checks how ResourceBundle makes its loaders, runs them and hands them out. The first two tests
 * inject stub makers that append each make, load and destruction to one log, so that order and
 * count can be compared as text. The other tests build the bundle from the core alone, which gives
 * it the program's own loaders, and feed these through the fake core's file store. A load that
 * finds no pack still leaves its loader in place, and a later load fills that same object.
 */
#include "core/ResourceBundle.h"

#include "core/CountryTable.h"
#include "core/api/CdeckResourceSource.h"
#include "foundation/ByteStream.h"
#include "places/PoiCategories.h"
#include "tests/support/ui/FakeCore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kelvor {
namespace {

using Log = std::vector<std::string>;

class StubLoader : public ResourceLoader {
public:
    StubLoader(std::string name, bool answer, Log& log)
        : name_(std::move(name)), answer_(answer), log_(log) {}
    // The destructor writes to the log too, so the log must be declared before the bundle that
    // owns the stubs and outlive it.
    ~StubLoader() override { log_.push_back("~" + name_); }
    bool load() override {
        log_.push_back("load " + name_);
        return answer_;
    }

private:
    std::string name_;
    bool answer_;
    Log& log_;
};

ResourceBundle::LoaderMaker stub(const char* name, bool answer, Log& log) {
    // The maker holds log by reference and name as a bare pointer, so both must be alive whenever
    // the maker is called; string literals are.
    return [name, answer, &log](NavigatorCore&) -> std::unique_ptr<ResourceLoader> {
        log.push_back(std::string("make ") + name);
        return std::make_unique<StubLoader>(name, answer, log);
    };
}

TEST(ResourceBundleTest, AFailingCountryTableStillLoadsTheOthers) {
    FakeCore core;
    Log log;
    {
        ResourceBundle bundle(core, {stub("countries", false, log), stub("poi", true, log),
                                     stub("cdeck", true, log)});
        EXPECT_FALSE(bundle.loadAll());
        // Making and loading alternate: each loader is made just before its own load, not all of
        // them up front.
        EXPECT_EQ(log, (Log{"make countries", "load countries", "make poi", "load poi",
                            "make cdeck", "load cdeck"}));
        // Made once; a later load asks the same loader again.
        log.clear();
        EXPECT_TRUE(bundle.loadPoiCategories());
        EXPECT_EQ(log, (Log{"load poi"}));
        // Emptied before the scope ends, so that afterwards the log holds only what the bundle's
        // destruction adds.
        log.clear();
    }
    // The loaders go in the order they were made. Separate members declared in that order would be
    // destroyed in reverse and fail here.
    EXPECT_EQ(log, (Log{"~countries", "~poi", "~cdeck"}));
}

TEST(ResourceBundleTest, LoadAllAnswersTrueOnlyWhenEveryLoaderLoads) {
    FakeCore core;
    Log log;
    ResourceBundle all(
        core, {stub("countries", true, log), stub("poi", true, log), stub("cdeck", true, log)});
    EXPECT_TRUE(all.loadAll());
    ResourceBundle lastFails(
        core, {stub("countries", true, log), stub("poi", true, log), stub("cdeck", false, log)});
    EXPECT_FALSE(lastFails.loadAll());
    // A loader whose class the program lacks counts as failed.
    ResourceBundle missing(core, {stub("countries", true, log), nullptr, stub("cdeck", true, log)});
    // The null maker yields no loader, so the answer is false although both stubs answer true, and
    // poiCategories() stays null even after a load.
    EXPECT_FALSE(missing.loadAll());
    EXPECT_EQ(missing.poiCategories(), nullptr);
}

TEST(ResourceBundleTest, TheProgramsCountryTableReadsItsPackThroughTheCore) {
    FakeCore core;
    ResourceBundle bundle(core);
    EXPECT_EQ(bundle.countries(), nullptr);
    // No pack yet: the table is made and reports the failure.
    EXPECT_FALSE(bundle.loadCountries());
    ASSERT_NE(bundle.countries(), nullptr);
    EXPECT_FALSE(bundle.countries()->isLoaded());
    // No images, one group "EU" with Germany (no flag).
    const char pack[] = "\0\0\1\0\2EU\0\1\0\7Germany\0\4DE--\0\3DEU\xff\xff";
    // The explicit length keeps the zero bytes inside the pack, where a plain C string would end
    // at the first one; the minus one drops the literal's own terminator.
    core.services.files().put(String(CountryTable::kPath), std::string(pack, sizeof pack - 1));
    EXPECT_TRUE(bundle.loadCountries());
    CountryEntry germany;
    EXPECT_TRUE(bundle.countries()->findEntryByName(String("Germany"), germany));
    // No category pack yet.
    EXPECT_FALSE(bundle.loadAll());
}

TEST(ResourceBundleTest, TheProgramsScreenResourcesReadTheirFolder) {
    FakeCore core;
    ResourceBundle bundle(core);
    core.services.files().put(String("res/cdeck/main.xml"), std::string("<screen/>"));
    EXPECT_TRUE(bundle.loadCdeckResources());
    auto* source = dynamic_cast<CdeckResourceSource*>(bundle.cdeckResources());
    ASSERT_NE(source, nullptr);
    // The name is relative to the folder: main.xml finds the file stored as res/cdeck/main.xml.
    const std::unique_ptr<ByteStream> document = source->openStream(String("main.xml"));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->available(), 9);
}

TEST(ResourceBundleTest, TheProgramsCategoryTreeReadsItsPackThroughTheCore) {
    FakeCore core;
    ResourceBundle bundle(core);
    EXPECT_FALSE(bundle.loadPoiCategories());
    auto* tree = dynamic_cast<PoiCategories*>(bundle.poiCategories());
    ASSERT_NE(tree, nullptr);
    // Header 1; the root with one child, Park (id 7), no icons.
    const char pack[] = "\0\1\0\0\0\0\0\0\0\0\0\1\0\0\0\7\0\4Park\0\0\0\0\0\0";
    core.services.files().put(String(PoiCategories::kPath), std::string(pack, sizeof pack - 1));
    EXPECT_TRUE(bundle.loadPoiCategories());
    // The tree pointer was taken after the failed load, so the second load has to fill that object
    // and not replace it.
    ASSERT_NE(tree->findCategory(7), nullptr);
    EXPECT_EQ(tree->findCategory(7)->name(), String("Park"));
}

}  // namespace
}  // namespace kelvor
