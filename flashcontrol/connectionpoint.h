// One outgoing interface of the control: the sinks that containers connected to it.
// It lives inside the control and shares the control's reference count.
#pragma once

#include <windows.h>
#include <ocidl.h>
#include <wrl/client.h>

#include <map>

namespace flashcontrol {

class ConnectionPoint : public IConnectionPoint {
public:
    // owner is the control: it answers for the reference count and for
    // GetConnectionPointContainer. For a dispatch interface (events), a sink that only
    // speaks IDispatch is taken as well.
    ConnectionPoint(IConnectionPointContainer* owner, const IID& iid, bool dispatch);

    STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return owner_->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return owner_->Release(); }
    STDMETHODIMP GetConnectionInterface(IID* iid) override;
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** out) override;
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override;
    STDMETHODIMP Unadvise(DWORD cookie) override;
    STDMETHODIMP EnumConnections(IEnumConnections** out) override;

    const IID& Iid() const { return iid_; }
    // Calls the method on every connected dispatch sink; their results are not used.
    void Fire(DISPID id, VARIANT* arguments, UINT count);
    // Drops every sink (the control is going away).
    void Clear() { sinks_.clear(); }

private:
    IConnectionPointContainer* owner_;
    IID iid_;
    bool dispatch_;
    DWORD nextCookie_ = 1;
    std::map<DWORD, Microsoft::WRL::ComPtr<IUnknown>> sinks_;
};

}  // namespace flashcontrol
