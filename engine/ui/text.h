#pragma once
// A text label: one or more lines ('\n') laid out in the rectangle by one of
// nine alignments. Text that does not fit overflows (no best fit, no wrapping).
#include <string>

#include "engine/ui/graphic.h"
#include "engine/ui/text_anchor.h"

namespace eng::ui {

class Text : public Graphic {
  public:
    const std::string& text() const { return mText; }
    void setText(std::string s) { mText = std::move(s); }
    /// Size in canvas units (pixels at scale 1).
    int fontSize() const { return mFontSize; }
    void setFontSize(int s) { mFontSize = s; }
    TextAnchor alignment() const { return mAlignment; }
    void setAlignment(TextAnchor a) { mAlignment = a; }
    bool bold() const { return mBold; }
    void setBold(bool b) { mBold = b; }

    void draw(const UiPlacement& p) override;
    void read(const Json& j) override;

  private:
    std::string mText;
    int mFontSize = 14;
    TextAnchor mAlignment = TextAnchor::UpperLeft;
    bool mBold = false;
};

}  // namespace eng::ui
