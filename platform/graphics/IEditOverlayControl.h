#pragma once
// The menu and the text entry that edit a parameter, drawn inside the editor
// over everything else rather than as windows of their own (an embedded
// editor must not open top-level windows behind the host's back).
//
// A window opens it when a caption asks for an edit: a menu of the list
// texts for a list parameter, a text entry for the others. The menu commits
// the item clicked or chosen with the arrow keys (Home, End) and Enter; the
// text entry starts with the current text selected (typing replaces it,
// Backspace or Delete clears it), has a caret that Left, Right, Home and End
// move, commits with Enter and cancels with Escape. A commit is one edit through the context's
// delegate: begin, set from text, end. While closed the control is hidden,
// so it is neither drawn nor reached by the mouse. User-interface thread.

#include "platform/graphics/IColor.h"
#include "platform/graphics/IControl.h"
#include "platform/graphics/IText.h"

#include <cstddef>
#include <string>
#include <vector>

namespace iplug::igraphics {

enum class EEditKey { Character, Enter, Escape, Backspace, Delete, Left, Right, Home, End, Up, Down };

class IEditOverlayControl : public IControl {
public:
    enum class EMode { Closed, Menu, TextEntry };

    // graphicsBounds: the context's base rectangle; the open menu or entry is
    // kept inside it.
    explicit IEditOverlayControl(const IRECT& graphicsBounds);

    // anchor: the rectangle of the control that asked (the menu drops below
    // it, or above when there is no room; the entry covers it).
    void OpenMenu(const IRECT& anchor, int paramIdx, std::vector<std::string> items, int selected,
                  const IText& style);
    void OpenTextEntry(const IRECT& anchor, int paramIdx, std::string text, const IText& style);
    // Closes without an edit.
    void Cancel();

    EMode Mode() const { return mMode; }
    bool IsOpen() const { return mMode != EMode::Closed; }
    int GetEditedParam() const { return mParamIdx; }
    const std::string& GetEntryText() const { return mText; }
    // Where the entry's caret stands: bytes of text before it.
    std::size_t GetCaret() const { return mCaret; }
    bool IsAllSelected() const { return mAllSelected; }
    const std::vector<std::string>& GetMenuItems() const { return mItems; }
    int GetHighlightedItem() const { return mHighlighted; }
    // The rectangle of menu item i, base coordinates; empty when none.
    IRECT GetItemRECT(int i) const;

    // A key while open: printable characters (ASCII) go into the entry.
    // True when the key was used.
    bool OnKey(EEditKey key, char ch = 0);

    void Draw(IGraphics& g) override;
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseOver(float x, float y, const IMouseMod& mod) override;

private:
    int ItemAt(float x, float y) const;
    void Commit(std::string text);
    void Close();

    IRECT mGraphicsBounds;
    EMode mMode = EMode::Closed;
    int mParamIdx = kNoParameter;
    IText mStyle;
    IRECT mBox;          // the entry, or the menu's first item
    float mItemHeight = 0.f;
    std::vector<std::string> mItems;
    int mSelected = -1;  // the list entry in force when the menu opened
    int mHighlighted = -1;
    std::string mText;
    std::size_t mCaret = 0; // 0..mText.size()
    bool mAllSelected = false;
};

} // namespace iplug::igraphics
