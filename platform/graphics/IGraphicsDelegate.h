#pragma once
// What the controls of this layer need from the plug-in they belong to: the
// display text and unit of a parameter, whether it is a list and its entries,
// and the edit bracket through which a control changes a parameter. The
// plug-in framework implements it; the graphics context holds it without
// owning it. All calls come on the user-interface thread.

#include <string>
#include <string_view>
#include <vector>

namespace iplug::igraphics {

class IGraphicsDelegate {
public:
    virtual ~IGraphicsDelegate() = default;

    virtual int NParams() const = 0;
    // The parameter's current value as the user reads it, without the unit.
    virtual std::string GetParamDisplayText(int paramIdx) const = 0;
    // The unit ("Hz", "dB"), empty when there is none.
    virtual std::string GetParamLabel(int paramIdx) const = 0;
    // A list parameter is edited by picking one of its display texts.
    virtual bool IsParamList(int paramIdx) const = 0;
    virtual std::vector<std::string> GetParamListTexts(int paramIdx) const = 0;

    // One user edit: begin, then any number of sets, then end. SetParamFromText
    // reads the text in the parameter's plain unit (or a list entry) and gives
    // false when it cannot; out-of-range values are clamped by the parameter.
    virtual void BeginInformHostOfParamChangeFromUI(int paramIdx) = 0;
    virtual bool SetParamFromText(int paramIdx, std::string_view text) = 0;
    virtual void EndInformHostOfParamChangeFromUI(int paramIdx) = 0;

    // Plain values, for controls that change a parameter by steps (the
    // wheel) or reset it (a double-click). False where the delegate has
    // none to offer; such controls then leave the parameter alone.
    virtual bool GetParamValue(int /*paramIdx*/, double& /*plain*/) const { return false; }
    virtual bool GetParamDefault(int /*paramIdx*/, double& /*plain*/) const { return false; }
    // Inside an edit bracket, like SetParamFromText; clamped by the parameter.
    virtual bool SetParamValue(int /*paramIdx*/, double /*plain*/) { return false; }
};

} // namespace iplug::igraphics
