/*
 * Keeps the sinks connected to one outgoing interface in a map from cookie to held reference, and
 * calls dispatch methods on them. Advise adds a sink under a new number, Unadvise removes it by
 * that number, and Fire walks the map in cookie order. Reference counting goes to the owner, so a
 * pointer to this object keeps the whole control alive.
 */
#include "flashcontrol/connectionpoint.h"

#include "flashcontrol/comboundary.h"

#include <olectl.h>

#include <vector>

using Microsoft::WRL::ComPtr;

namespace flashcontrol {

ConnectionPoint::ConnectionPoint(IConnectionPointContainer* owner, const IID& iid, bool dispatch)
    : owner_(owner), iid_(iid), dispatch_(dispatch) {}

STDMETHODIMP ConnectionPoint::QueryInterface(REFIID riid, void** out) {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IConnectionPoint) {
        *out = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP ConnectionPoint::GetConnectionInterface(IID* iid) {
    if (!iid) return E_POINTER;
    *iid = iid_;
    return S_OK;
}

STDMETHODIMP ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** out) {
    if (!out) return E_POINTER;
    *out = owner_;
    owner_->AddRef();
    return S_OK;
}

STDMETHODIMP ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
    if (!sink || !cookie) return E_POINTER;
    *cookie = 0;
    ComPtr<IUnknown> held;
    // The typed interface is asked for first; IDispatch is a fallback only where dispatch_ is set.
    // If both are refused, nothing is stored and the cookie stays 0.
    if (FAILED(sink->QueryInterface(iid_, reinterpret_cast<void**>(held.GetAddressOf()))) &&
        (!dispatch_ || FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(held.GetAddressOf())))))
        return CONNECT_E_CANNOTCONNECT;
    return Guarded([&] {
        // The counter moves on only after the insertion, so a failed allocation uses up no number.
        // Cookies start at 1, which leaves 0 to mean no connection.
        sinks_[nextCookie_] = held;
        *cookie = nextCookie_++;
        return S_OK;
    });
}

STDMETHODIMP ConnectionPoint::Unadvise(DWORD cookie) { return sinks_.erase(cookie) ? S_OK : CONNECT_E_NOCONNECTION; }

STDMETHODIMP ConnectionPoint::EnumConnections(IEnumConnections** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

void ConnectionPoint::Fire(DISPID id, VARIANT* arguments, UINT count) {
    // A sink may disconnect while it handles the call: call a snapshot.
    std::vector<ComPtr<IDispatch>> targets;
    for (auto& [cookie, sink] : sinks_) {
        ComPtr<IDispatch> dispatch;
        if (SUCCEEDED(sink.As(&dispatch))) targets.push_back(dispatch);
    }
    DISPPARAMS params{arguments, nullptr, count, 0};
    for (auto& target : targets) target->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
}

}  // namespace flashcontrol
