#include <objbase.h>

#include <gtest/gtest.h>

#include "platform/winapi/src/SingleClassFactory.h"

namespace kelvor {
namespace {

constexpr CLSID kServed = {
    0x6b1d2c11, 0x0d5e, 0x4a6f, {0x9c, 0x31, 0x2e, 0x55, 0x10, 0x7a, 0x44, 0x01}};
constexpr CLSID kOther = {
    0x6b1d2c11, 0x0d5e, 0x4a6f, {0x9c, 0x31, 0x2e, 0x55, 0x10, 0x7a, 0x44, 0x02}};

// The smallest object the factory can make: it answers IUnknown only and counts the live ones.
class CountedObject final : public IUnknown {
public:
    CountedObject() { ++live; }
    ~CountedObject() { --live; }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
        if (!IsEqualIID(riid, IID_IUnknown)) {
            *ppvObject = nullptr;
            return E_NOINTERFACE;
        }
        *ppvObject = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    static inline int live = 0;

private:
    ULONG refs_ = 1;
};

TEST(SingleClassFactoryTest, AnswersForItsOwnClassOnly) {
    SingleClassFactory<CountedObject> factory;
    void* answer = &factory;
    EXPECT_EQ(factory.classObject(kOther, kServed, IID_IClassFactory, &answer),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(answer, nullptr);
    EXPECT_EQ(factory.classObject(kServed, kServed, IID_IClassFactory, nullptr), E_POINTER);
    ASSERT_EQ(factory.classObject(kServed, kServed, IID_IClassFactory, &answer), S_OK);
    EXPECT_EQ(answer, static_cast<IClassFactory*>(&factory));
}

TEST(SingleClassFactoryTest, MakesObjectsWithoutAggregationAndDropsOneThatLacksTheInterface) {
    SingleClassFactory<CountedObject> factory;
    IUnknown* object = nullptr;
    ASSERT_EQ(factory.CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object)),
              S_OK);
    EXPECT_EQ(CountedObject::live, 1);
    object->Release();
    EXPECT_EQ(CountedObject::live, 0);

    void* refused = &factory;
    EXPECT_EQ(factory.CreateInstance(&factory, IID_IUnknown, &refused), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(factory.CreateInstance(nullptr, IID_IClassFactory, &refused), E_NOINTERFACE);
    EXPECT_EQ(CountedObject::live, 0);
}

TEST(SingleClassFactoryTest, StaysLockedUntilEachLockIsUndone) {
    SingleClassFactory<CountedObject> factory;
    EXPECT_FALSE(factory.locked());
    factory.LockServer(TRUE);
    factory.LockServer(TRUE);
    factory.LockServer(FALSE);
    EXPECT_TRUE(factory.locked());
    factory.LockServer(FALSE);
    EXPECT_FALSE(factory.locked());
}

}  // namespace
}  // namespace kelvor
