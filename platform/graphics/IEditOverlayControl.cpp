/*
 * Runs a popup inside the editor that is closed, a menu or a text entry, and turns the user's
 * choice into a single parameter edit. OpenMenu and OpenTextEntry fill the shared state and show
 * the control; OnKey and the mouse methods change that state and mark it dirty, and Draw renders
 * from it. Accepting by key or by click ends in Commit, which closes the popup before it talks to
 * the delegate. Close empties the items and the text, so references into them must not be used
 * after it.
 */
#include "platform/graphics/IEditOverlayControl.h"

#include "platform/graphics/IGraphics.h"
#include "platform/graphics/IGraphicsDelegate.h"

#include <algorithm>

namespace iplug::igraphics {
namespace {

const IColor kFrameColor(255, 0, 0, 0);
const IColor kHighlightColor(255, 120, 160, 230);
const IColor kSelectionColor(255, 170, 200, 240);
constexpr float kTextInset = 4.f;
constexpr float kMenuMinItemHeight = 18.f;
// Texts of this layer are at most 31 bytes; an entry holds a little more
// so that a pasted unit still fits.
constexpr std::size_t kMaxEntryLength = 40;

} // namespace

IEditOverlayControl::IEditOverlayControl(const IRECT& graphicsBounds)
    : IControl(IRECT()), mGraphicsBounds(graphicsBounds) {
    Hide(true);
}

void IEditOverlayControl::OpenMenu(const IRECT& anchor, int paramIdx, std::vector<std::string> items, int selected,
                                   const IText& style) {
    // An empty list returns before any state is touched, so whatever was open stays open.
    if (items.empty()) return;
    mMode = EMode::Menu;
    mParamIdx = paramIdx;
    mStyle = style.WithAlign(EAlign::Near).WithVAlign(EVAlign::Middle);
    mItems = std::move(items);
    // An index outside the list becomes -1, which marks no item as in force. The highlight then
    // starts at the first item, so Enter has something to commit.
    mSelected = selected >= 0 && selected < int(mItems.size()) ? selected : -1;
    mHighlighted = mSelected >= 0 ? mSelected : 0;
    mItemHeight = std::max(anchor.H(), kMenuMinItemHeight);
    const float height = mItemHeight * float(mItems.size());
    // Example: with the bounds ending at 300, an anchor from 250 to 270 and a height of 90, the
    // menu would reach 360, so it starts at 160 and ends at the anchor's top.
    float top = anchor.B;
    if (top + height > mGraphicsBounds.B) top = std::max(mGraphicsBounds.T, anchor.T - height);
    const float width = std::max(anchor.W(), 60.f);
    float left = std::min(anchor.L, mGraphicsBounds.R - width);
    // Applied after the right edge, so the left edge wins when the menu is wider than the context.
    left = std::max(left, mGraphicsBounds.L);
    mBox = IRECT(left, top, left + width, top + mItemHeight);
    SetRECT(IRECT(left, top, left + width, top + height).GetPadded(1.f));
    Hide(false);
}

void IEditOverlayControl::OpenTextEntry(const IRECT& anchor, int paramIdx, std::string text, const IText& style) {
    mMode = EMode::TextEntry;
    mParamIdx = paramIdx;
    mStyle = style.WithAlign(EAlign::Near).WithVAlign(EVAlign::Middle);
    mText = std::move(text);
    if (mText.size() > kMaxEntryLength) mText.resize(kMaxEntryLength);
    // Taken after the cut to the maximum length, so the caret can't point past the text.
    mCaret = mText.size();
    mAllSelected = !mText.empty();
    mItems.clear();
    mBox = anchor;
    SetRECT(anchor.GetPadded(1.f));
    Hide(false);
}

void IEditOverlayControl::Cancel() { Close(); }

void IEditOverlayControl::Close() {
    // A second close must not mark the whole picture dirty again.
    if (mMode == EMode::Closed) return;
    mMode = EMode::Closed;
    mItems.clear();
    mText.clear();
    mCaret = 0;
    mHighlighted = mSelected = -1;
    Hide(true);
    // Whatever lay beneath shows again.
    if (IGraphics* ui = GetUI()) ui->SetAllControlsDirty();
}

IRECT IEditOverlayControl::GetItemRECT(int i) const {
    if (mMode != EMode::Menu || i < 0 || i >= int(mItems.size())) return {};
    // Rows are stacked from the first one: with its top at 100 and a row height of 18, item 2
    // starts at 136.
    return mBox.GetTranslated(0.f, mItemHeight * float(i));
}

int IEditOverlayControl::ItemAt(float x, float y) const {
    for (int i = 0; i < int(mItems.size()); ++i)
        if (GetItemRECT(i).Contains(x, y)) return i;
    return -1;
}

void IEditOverlayControl::Commit(std::string text) {
    // Copied: closing clears what it came from.
    const int paramIdx = mParamIdx;
    IGraphics* ui = GetUI();
    // Closed before the delegate runs, so code it calls back finds no open popup. The popup closes
    // even when the checks below reject the parameter and no edit is sent.
    Close();
    IGraphicsDelegate* delegate = ui ? ui->GetDelegate() : nullptr;
    if (!delegate || paramIdx < 0 || paramIdx >= delegate->NParams()) return;
    delegate->BeginInformHostOfParamChangeFromUI(paramIdx);
    delegate->SetParamFromText(paramIdx, text);
    delegate->EndInformHostOfParamChangeFromUI(paramIdx);
    ui->SetParamDirty(paramIdx);
}

bool IEditOverlayControl::OnKey(EEditKey key, char ch) {
    if (mMode == EMode::Closed) return false;
    if (key == EEditKey::Escape) {
        Close();
        return true;
    }
    if (mMode == EMode::Menu) {
        const int n = int(mItems.size());
        switch (key) {
        // The highlight stops at either end of the list and does not wrap round.
        case EEditKey::Up: mHighlighted = std::max(0, mHighlighted - 1); break;
        case EEditKey::Down: mHighlighted = std::min(n - 1, mHighlighted + 1); break;
        case EEditKey::Home: mHighlighted = 0; break;
        case EEditKey::End: mHighlighted = n - 1; break;
        case EEditKey::Enter:
            if (mHighlighted >= 0 && mHighlighted < n) Commit(mItems[std::size_t(mHighlighted)]);
            else Close();
            return true;
        default: return false;
        }
        SetDirty(false);
        return true;
    }
    // A whole selection goes at the first key that edits; the keys that
    // move the caret only end it.
    const auto dropSelection = [this] {
        mText.clear();
        mCaret = 0;
        mAllSelected = false;
    };
    switch (key) {
    case EEditKey::Enter: Commit(mText); return true;
    case EEditKey::Backspace:
        // Without a selection the byte before the caret goes: "abc" with the caret at 2 becomes
        // "ac" with the caret at 1.
        if (mAllSelected) dropSelection();
        else if (mCaret > 0) mText.erase(--mCaret, 1);
        break;
    case EEditKey::Delete:
        if (mAllSelected) dropSelection();
        else if (mCaret < mText.size()) mText.erase(mCaret, 1);
        break;
    case EEditKey::Left:
        // Left ends a whole selection at the start of the text. Right ends it where the caret
        // already stands, at the end.
        if (mAllSelected) mCaret = 0;
        else if (mCaret > 0) --mCaret;
        mAllSelected = false;
        break;
    case EEditKey::Right:
        if (!mAllSelected && mCaret < mText.size()) ++mCaret;
        mAllSelected = false;
        break;
    case EEditKey::Home:
        mCaret = 0;
        mAllSelected = false;
        break;
    case EEditKey::End:
        mCaret = mText.size();
        mAllSelected = false;
        break;
    case EEditKey::Character:
        // Printable ASCII only: numbers, signs, units.
        if (ch < 0x20 || ch > 0x7e) return false;
        // Emptied before the length check, so typing over a selected entry of full length still
        // works. When the entry is full and nothing is selected, the character is dropped but the
        // key counts as used.
        if (mAllSelected) dropSelection();
        if (mText.size() < kMaxEntryLength) mText.insert(mCaret++, 1, ch);
        break;
    default: return false;
    }
    SetDirty(false);
    return true;
}

void IEditOverlayControl::OnMouseDown(float x, float y, const IMouseMod& mod) {
    if (!mod.L) return;
    if (mMode == EMode::Menu) {
        const int i = ItemAt(x, y);
        // A press that hits no row, such as one on the frame, leaves the menu open.
        if (i >= 0) Commit(mItems[std::size_t(i)]);
    } else if (mMode == EMode::TextEntry && mAllSelected) {
        // A click in the entry keeps the text and puts the caret at its end.
        mAllSelected = false;
        mCaret = mText.size();
        SetDirty(false);
    }
}

void IEditOverlayControl::OnMouseOver(float x, float y, const IMouseMod&) {
    if (mMode != EMode::Menu) return;
    const int i = ItemAt(x, y);
    // Redraws only when the pointer reaches another row; off the rows the last highlight stays for
    // the keyboard.
    if (i >= 0 && i != mHighlighted) {
        mHighlighted = i;
        SetDirty(false);
    }
}

void IEditOverlayControl::Draw(IGraphics& g) {
    const IText text = mStyle.WithFGColor(mStyle.mTextEntryFGColor);
    if (mMode == EMode::Menu) {
        g.FillRect(mStyle.mTextEntryBGColor, mRECT);
        for (int i = 0; i < int(mItems.size()); ++i) {
            const IRECT item = GetItemRECT(i);
            if (i == mHighlighted) g.FillRect(kHighlightColor, item);
            // The entry in force is marked with a dot.
            if (i == mSelected) g.FillCircle(mStyle.mTextEntryFGColor, item.L + 7.f, item.MH(), 2.5f);
            // The text starts 14 units in, clear of the dot, which spans 4.5 to 9.5.
            g.DrawText(text, mItems[std::size_t(i)],
                       IRECT(item.L + 2.f * kTextInset + 6.f, item.T, item.R - kTextInset, item.B));
        }
        g.DrawRect(kFrameColor, mRECT.GetPadded(-0.5f), 1.f);
    } else if (mMode == EMode::TextEntry) {
        g.FillRect(mStyle.mTextEntryBGColor, mRECT);
        const IRECT inner(mBox.L + kTextInset, mBox.T, mBox.R - kTextInset, mBox.B);
        if (mAllSelected) g.FillRect(kSelectionColor, inner.GetPadded(-1.f));
        // The caret: a bar character where it stands.
        std::string shown = mText;
        // The bar goes into a copy, so it never becomes part of the text committed: "1.5" with the
        // caret at 1 shows as "1|.5".
        if (!mAllSelected) shown.insert(std::min(mCaret, shown.size()), 1, '|');
        g.DrawText(text, shown, inner);
        g.DrawRect(kFrameColor, mRECT.GetPadded(-0.5f), 1.f);
    }
}

} // namespace iplug::igraphics
