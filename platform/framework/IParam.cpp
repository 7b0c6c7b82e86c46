/*
 * Defines a parameter, keeps its value inside its range and converts between plain values,
 * normalised 0..1 values and text. Each definition goes through Define, which stores the bounds
 * before it constrains the default and the value against them. Constrain is the shared gate:
 * Define, normalised input and parsed text pass through it. Numbers live in relaxed atomics and
 * can be read without waiting, while texts sit behind mTextMutex, so the text functions may block
 * and allocate.
 */
#include "platform/framework/IParam.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace iplug {

namespace {

// Well defined even when a concurrent re-definition lets lo exceed hi.
double ClampInto(double value, double lo, double hi) noexcept
{
    // The lower test comes first, so crossed bounds still give a definite answer: value 5 with lo
    // 8 and hi 2 returns 8. std::clamp would be undefined there.
    if (value < lo)
        return lo;
    if (value > hi)
        return hi;
    // Not-a-number fails both tests and comes back unchanged, so callers deal with it before
    // clamping.
    return value;
}

// The tolerance is 1e-9 up to magnitude 1 and grows with a beyond that: for a = 1000 it is 1e-6.
bool NearlyEqual(double a, double b) noexcept
{
    return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(a));
}

// A fixed set, so neither the locale nor a negative char matters, as they would with std::isspace.
bool IsSpace(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// text must not be null; a text of nothing but white space gives an empty string.
std::string Trimmed(const char* text)
{
    std::string s = text;
    size_t begin = 0;
    while (begin < s.size() && IsSpace(s[begin]))
        ++begin;
    size_t end = s.size();
    while (end > begin && IsSpace(s[end - 1]))
        --end;
    return s.substr(begin, end - begin);
}

// Cuts text to at most maxBytes without splitting a UTF-8 sequence.
std::string Truncated(const char* text, int maxBytes)
{
    std::string s = text != nullptr ? text : "";
    if (static_cast<int>(s.size()) <= maxBytes)
        return s;
    size_t cut = static_cast<size_t>(maxBytes);
    // s[cut] is the first byte dropped. While it is a continuation byte (10xxxxxx) the cut moves
    // back: with a limit of 31 and a two-byte character at bytes 30 and 31, the cut lands on 30
    // and the whole character goes.
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0u) == 0x80u)
        --cut;
    return s.substr(0, cut);
}

} // namespace

int IParam::DisplayPrecisionForStep(double step) noexcept
{
    if (!std::isfinite(step) || step <= 0.0)
        return 0;
    double x = step;
    int decimals = 0;
    // Step 0.25 becomes 2.5, then 25, giving 2 decimals. The comparison is tolerant because
    // repeated multiplication by 10 leaves rounding errors.
    while (decimals < 6 && !NearlyEqual(x, std::round(x))) {
        x *= 10.0;
        ++decimals;
    }
    return decimals;
}

void IParam::Define(EParamType type, const char* name, double defaultVal, double minVal, double maxVal,
                    double step, const char* label, int flags, const char* group, bool keepValue)
{
    // Keeps the range at least one step wide: an enumeration with one entry arrives as 0..0 and is
    // stored as 0..1.
    if (step > 0.0)
        maxVal = std::max(maxVal, minVal + step);
    {
        std::lock_guard lock(mTextMutex);
        mName = name != nullptr ? name : "";
        mLabel = label != nullptr ? label : "";
        mGroup = group != nullptr ? group : "";
        mDisplayTexts.clear();
    }
    mMin.store(minVal, std::memory_order_relaxed);
    mMax.store(maxVal, std::memory_order_relaxed);
    mStep.store(step, std::memory_order_relaxed);
    mFlags.store(flags, std::memory_order_relaxed);
    mType.store(type, std::memory_order_relaxed);
    mDisplayPrecision.store(DisplayPrecisionForStep(step), std::memory_order_relaxed);
    // Constrain reads the bounds, step and flags back from the members, so this must follow their
    // stores.
    mDefault.store(Constrain(defaultVal), std::memory_order_relaxed);
    // A kept value is constrained again: 6 in an enumeration cut to four entries becomes 3.
    Set(keepValue ? Value() : GetDefault());
}

void IParam::InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                        const char* label, int flags, const char* group, EParamShape)
{
    Define(kTypeDouble, name, defaultVal, minVal, maxVal, step, label, flags, group, false);
}

void IParam::InitEnum(const char* name, int defaultVal, int nEnums, const char* label, int flags,
                      const char* group)
{
    Define(kTypeEnum, name, defaultVal, 0.0, static_cast<double>(nEnums) - 1.0, 1.0, label,
           flags | kFlagStepped, group, false);
}

void IParam::RedefineEnum(const char* name, int defaultVal, int nEnums, const char* label, int flags,
                          const char* group)
{
    Define(kTypeEnum, name, defaultVal, 0.0, static_cast<double>(nEnums) - 1.0, 1.0, label,
           flags | kFlagStepped, group, true);
}

void IParam::SetDisplayText(double value, const char* text)
{
    std::string kept = Truncated(text, kMaxDisplayTextLength);
    std::lock_guard lock(mTextMutex);
    for (DisplayText& entry : mDisplayTexts) {
        if (NearlyEqual(entry.value, value)) {
            entry.text = std::move(kept);
            return;
        }
    }
    mDisplayTexts.push_back({value, std::move(kept)});
}

int IParam::NDisplayTexts() const
{
    std::lock_guard lock(mTextMutex);
    return static_cast<int>(mDisplayTexts.size());
}

double IParam::Constrain(double value) const noexcept
{
    const double lo = GetMin();
    const double hi = GetMax();
    if (std::isnan(value))
        value = 0.0;
    value = ClampInto(value, lo, hi);
    const double step = GetStep();
    // Steps are counted from the minimum, not from zero. The second clamp is needed when the range
    // is no whole number of steps: in 0..10 with step 4, 10 rounds to 12 and is brought back to
    // 10.
    if (GetStepped() && step > 0.0)
        value = ClampInto(lo + std::round((value - lo) / step) * step, lo, hi);
    return value;
}

double IParam::ToNormalized(double value) const noexcept
{
    const double lo = GetMin();
    const double range = GetMax() - lo;
    // Written as a negation so that an empty, inverted or not-a-number range also returns 0
    // instead of dividing.
    if (!(range > 0.0) || std::isnan(value))
        return 0.0;
    return ClampInto((value - lo) / range, 0.0, 1.0);
}

double IParam::FromNormalized(double normalized) const noexcept
{
    if (std::isnan(normalized))
        normalized = 0.0;
    normalized = ClampInto(normalized, 0.0, 1.0);
    const double lo = GetMin();
    // For a stepped 0..4 range, 0.6 gives 2.4 and Constrain rounds it to 2.
    return Constrain(lo + normalized * (GetMax() - lo));
}

int IParam::GetNSteps() const noexcept
{
    const double step = GetStep();
    if (!GetStepped() || !(step > 0.0))
        return 0;
    const double steps = std::round((GetMax() - GetMin()) / step);
    if (!(steps > 0.0))
        return 0;
    // Converting a double beyond int's range is undefined, so the count is capped first.
    return steps >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(steps);
}

std::string IParam::GetName() const
{
    std::lock_guard lock(mTextMutex);
    return mName;
}

std::string IParam::GetLabel() const
{
    std::lock_guard lock(mTextMutex);
    return mLabel;
}

std::string IParam::GetGroup() const
{
    std::lock_guard lock(mTextMutex);
    return mGroup;
}

std::string IParam::GetDisplay(double value) const
{
    {
        std::lock_guard lock(mTextMutex);
        for (const DisplayText& entry : mDisplayTexts)
            if (NearlyEqual(entry.value, value))
                return entry.text;
    }
    if (std::isnan(value))
        value = 0.0;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", GetDisplayPrecision(), value);
    // A value that rounds to zero reads "0", never "-0".
    if (buffer[0] == '-' && std::strspn(buffer + 1, "0.") == std::strlen(buffer + 1))
        return buffer + 1;
    return buffer;
}

bool IParam::StringToValue(const char* text, double& value) const
{
    if (text == nullptr)
        return false;
    const std::string s = Trimmed(text);
    {
        std::lock_guard lock(mTextMutex);
        // Display texts are tried before numbers, so a text that looks like a number yields the
        // value it was assigned to.
        for (const DisplayText& entry : mDisplayTexts) {
            if (entry.text == s) {
                value = Constrain(entry.value);
                return true;
            }
        }
    }
    const char* first = s.c_str();
    const char* last = first + s.size();
    // std::from_chars does not accept a leading plus sign.
    if (first != last && *first == '+')
        ++first;
    double parsed = 0.0;
    const auto [end, error] = std::from_chars(first, last, parsed);
    // from_chars also reads "inf" and "nan"; the finite check rejects them. On failure value stays
    // untouched.
    if (error != std::errc() || !std::isfinite(parsed))
        return false;
    std::string rest = Trimmed(std::string(end, last).c_str());
    // With label "dB", "+3.5 dB" leaves "dB" and passes. GetLabel locks mTextMutex itself, so the
    // lock above must already be released.
    if (!rest.empty() && rest != GetLabel())
        return false;
    value = Constrain(parsed);
    return true;
}

} // namespace iplug
