#pragma once
// Whatever shows the plug-in's messages to the user (the editor's graphics
// context) implements this to receive control messages from the plug-in.

namespace iplug {

class IControlMessageReceiver {
public:
    // Called synchronously from IPlugBase::SendControlMsgFromDelegate, on the
    // thread that sends (the idle thread). data holds dataSize bytes and is
    // valid only during the call. Must not attach or detach receivers.
    virtual void OnMessageFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* data) = 0;

protected:
    ~IControlMessageReceiver() = default;
};

} // namespace iplug
