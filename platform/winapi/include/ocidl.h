#pragma once
// Connectable objects: an object that sends events lists a connection point per event
// interface, and an advised sink receives the events until it is unadvised by its cookie.

#include "unknwn.h"

struct IConnectionPoint;
// Enumerators are not offered here: the functions that give them answer E_NOTIMPL.
struct IEnumConnectionPoints;
struct IEnumConnections;

constexpr IID IID_IConnectionPointContainer = {
    0xb196b284, 0xbab4, 0x101a, {0xb6, 0x9c, 0x00, 0xaa, 0x00, 0x34, 0x1d, 0x07}};
constexpr IID IID_IConnectionPoint = {
    0xb196b286, 0xbab4, 0x101a, {0xb6, 0x9c, 0x00, 0xaa, 0x00, 0x34, 0x1d, 0x07}};

struct IConnectionPointContainer : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** ppEnum) = 0;
    // The point of the event interface riid; CONNECT_E_NOCONNECTION when there is none.
    virtual HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) = 0;
};

struct IConnectionPoint : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* pIID) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    GetConnectionPointContainer(IConnectionPointContainer** ppCPC) = 0;
    // Keeps a counted reference to the sink and gives its cookie (never 0).
    virtual HRESULT STDMETHODCALLTYPE Advise(IUnknown* pUnkSink, DWORD* pdwCookie) = 0;
    // Drops the sink of that cookie; CONNECT_E_NOCONNECTION for a cookie it does not hold.
    virtual HRESULT STDMETHODCALLTYPE Unadvise(DWORD dwCookie) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** ppEnum) = 0;
};
