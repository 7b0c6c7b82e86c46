#pragma once
// One plug-in parameter: its definition (name, range, step, unit label,
// flags, group, display texts) and its current value in plain units.
//
// Threads. The value is read by the audio thread, the user-interface thread
// and workers, and written by whichever thread delivers a change; it is a
// std::atomic<double> used with relaxed ordering, because each value stands
// alone and no other data is published through it. The numeric shape (range,
// step, kind, flags) is also held in relaxed atomics so that the audio
// thread can clamp and convert while the idle path re-defines a parameter;
// a conversion that overlaps a re-definition may mix old and new bounds, and
// the clamp below is written so that even then it is well defined. Names,
// labels and display texts are read and written on the user-interface side
// only (host queries, idle callback) and guarded by a per-parameter mutex
// that the audio thread never takes.

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace iplug {

// The audio thread reads values without ever taking a lock.
static_assert(std::atomic<double>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

enum EParamShape { ShapeLinear };

class IParam {
public:
    enum EParamType { kTypeNone, kTypeDouble, kTypeEnum };
    enum EFlags {
        kFlagsNone = 0,
        kFlagCannotAutomate = 1 << 0,
        kFlagStepped = 1 << 1,
        // The host's bypass: audio passes through while it is on.
        kFlagBypass = 1 << 2,
    };
    // Longest display text kept, in bytes.
    static constexpr int kMaxDisplayTextLength = 31;

    IParam() = default;
    IParam(const IParam&) = delete;
    IParam& operator=(const IParam&) = delete;

    // Set-up or user-interface thread. Defines a continuous parameter and sets
    // it to its default. A maximum below minimum + step is raised to it. The
    // step also sets the display decimals; it rounds stored values only for
    // kFlagStepped.
    void InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                    const char* label = "", int flags = kFlagsNone, const char* group = "",
                    EParamShape shape = ShapeLinear);

    // Set-up or user-interface thread. Defines an enumeration of the integers
    // 0 to nEnums - 1 (stepped, step 1) and sets it to its default. Display
    // texts are cleared.
    void InitEnum(const char* name, int defaultVal, int nEnums, const char* label = "",
                  int flags = kFlagsNone, const char* group = "");

    // As InitEnum, but the current value is kept (clamped into the new range),
    // so that what the host shows keeps agreeing with what the plug-in uses.
    void RedefineEnum(const char* name, int defaultVal, int nEnums, const char* label = "",
                      int flags = kFlagsNone, const char* group = "");

    // User-interface thread. Gives value its display text (at most 31 bytes
    // are kept); replaces an earlier text for the same value.
    void SetDisplayText(double value, const char* text);
    int NDisplayTexts() const;

    // Any thread, never blocks.
    double Value() const noexcept { return mValue.load(std::memory_order_relaxed); }
    // Stores value clamped into the range and, when stepped, rounded to the
    // step. Not-a-number counts as 0.
    void Set(double value) noexcept { mValue.store(Constrain(value), std::memory_order_relaxed); }
    void SetNormalized(double normalized) noexcept { Set(FromNormalized(normalized)); }
    double GetNormalized() const noexcept { return ToNormalized(Value()); }
    void SetToDefault() noexcept { Set(GetDefault()); }

    double Constrain(double value) const noexcept;
    // Linear shape: (value - min) / (max - min), clamped to 0..1.
    double ToNormalized(double value) const noexcept;
    // The constrained plain value for a normalised one.
    double FromNormalized(double normalized) const noexcept;

    double GetMin() const noexcept { return mMin.load(std::memory_order_relaxed); }
    double GetMax() const noexcept { return mMax.load(std::memory_order_relaxed); }
    double GetStep() const noexcept { return mStep.load(std::memory_order_relaxed); }
    double GetDefault() const noexcept { return mDefault.load(std::memory_order_relaxed); }
    double GetDefaultNormalized() const noexcept { return ToNormalized(GetDefault()); }
    EParamType Type() const noexcept { return mType.load(std::memory_order_relaxed); }
    int GetFlags() const noexcept { return mFlags.load(std::memory_order_relaxed); }
    bool GetStepped() const noexcept { return (GetFlags() & kFlagStepped) != 0; }
    bool GetCanAutomate() const noexcept { return (GetFlags() & kFlagCannotAutomate) == 0; }
    bool IsBypass() const noexcept { return (GetFlags() & kFlagBypass) != 0; }
    // Number of steps between minimum and maximum for stepped parameters, 0
    // for continuous ones.
    int GetNSteps() const noexcept;
    int GetDisplayPrecision() const noexcept { return mDisplayPrecision.load(std::memory_order_relaxed); }

    // User-interface thread.
    std::string GetName() const;
    std::string GetLabel() const;
    std::string GetGroup() const;
    // The display text of value (or of the current value): its display text if
    // it has one, else the number with the display decimals ("440.00", "-50").
    std::string GetDisplay(double value) const;
    std::string GetDisplay() const { return GetDisplay(Value()); }
    // Parses a display text or a number, optionally followed by the unit
    // label; the result is constrained. False when text is neither.
    bool StringToValue(const char* text, double& value) const;

    // Decimals for a step: multiplied by 10 until whole, at most 6 times.
    static int DisplayPrecisionForStep(double step) noexcept;

private:
    struct DisplayText {
        double value;
        std::string text;
    };

    void Define(EParamType type, const char* name, double defaultVal, double minVal, double maxVal,
                double step, const char* label, int flags, const char* group, bool keepValue);

    std::atomic<double> mValue{0.0};
    std::atomic<double> mDefault{0.0};
    std::atomic<double> mMin{0.0};
    std::atomic<double> mMax{1.0};
    std::atomic<double> mStep{1.0};
    std::atomic<int> mFlags{kFlagsNone};
    std::atomic<int> mDisplayPrecision{0};
    std::atomic<EParamType> mType{kTypeNone};

    mutable std::mutex mTextMutex; // guards the texts below
    std::string mName;
    std::string mLabel;
    std::string mGroup;
    std::vector<DisplayText> mDisplayTexts;
};

} // namespace iplug
