#pragma once
// The plug-in framework's way into an open editor: it hands each control
// message (for the control attached with ctrlTag) to whatever implements this,
// normally the graphics context. User-interface thread only.

namespace iplug::igraphics {

class IControlMsgReceiver {
public:
    virtual ~IControlMsgReceiver() = default;
    // dataSize bytes at data (which may be null when dataSize is 0). The bytes
    // are only read during the call.
    virtual void ReceiveControlMsg(int ctrlTag, int msgTag, int dataSize, const void* data) = 0;
};

} // namespace iplug::igraphics
