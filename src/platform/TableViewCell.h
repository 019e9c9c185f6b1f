#pragma once

#include "platform/View.h"

#include <QColor>
#include <QString>

#include <functional>
#include <memory>

namespace platform {

class Button;
class Label;
class ImageView;

enum class TableViewCellStyle { Default, Value1, Value2, Subtitle };
enum class TableViewCellSelectionStyle { None, Blue, Gray, Default };
enum class TableViewCellEditingStyle { None, Delete, Insert };

// One row of a table. Its content goes into contentView (screens add their
// own tagged subviews there, or use the built-in labels and picture, made on
// first use). A selected or highlighted cell shows selectedBackgroundView, or
// a grey fill when it has none, unless its selection style is None.
class TableViewCell : public View {
public:
    explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default, const QString& reuseIdentifier = {});
    ~TableViewCell() override;

    QString reuseIdentifier() const { return reuseIdentifier_; }
    TableViewCellStyle cellStyle() const { return style_; }

    std::shared_ptr<View> contentView() const { return contentView_; }
    std::shared_ptr<Label> textLabel();
    // None for the default style, which has no second line.
    std::shared_ptr<Label> detailTextLabel();
    std::shared_ptr<ImageView> imageView();

    std::shared_ptr<View> backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> view);
    std::shared_ptr<View> selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(std::shared_ptr<View> view);
    TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(TableViewCellSelectionStyle s);

    bool isSelected() const { return selected_; }
    void setSelected(bool selected) { setSelected(selected, false); }
    virtual void setSelected(bool selected, bool animated);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { setHighlighted(highlighted, false); }
    virtual void setHighlighted(bool highlighted, bool animated);

    // Called when the cell is taken out of the reuse queue.
    virtual void prepareForReuse();

    void layoutSubviews() override;
    void draw(QPainter& painter, const QRectF& rect) override;

    // Swipe-to-delete, run by the table: while the confirmation shows, the
    // content is moved left by the delete button's width and the red button
    // fills the row's right end; a tap on it runs `onDelete`. The row clips
    // its content meanwhile.
    bool showingDeleteConfirmation() const { return showingDeleteConfirmation_; }
    void showDeleteConfirmation(std::function<void()> onDelete, bool animated);
    void hideDeleteConfirmation(bool animated);
    // Made on first use.
    std::shared_ptr<Button> deleteConfirmationButton();
    static constexpr double kDeleteConfirmationWidth = 82;
    static constexpr double kDeleteConfirmationDuration = 0.3;

    // Set by the table: whether a separator line is drawn at the bottom.
    void setSeparatorColor(const QColor& color);
    QColor separatorColor() const { return separatorColor_; }

private:
    void updateSelectionLook();

    TableViewCellStyle style_;
    QString reuseIdentifier_;
    std::shared_ptr<View> contentView_;
    std::shared_ptr<Label> textLabel_;
    std::shared_ptr<Label> detailTextLabel_;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<View> backgroundView_;
    std::shared_ptr<View> selectedBackgroundView_;
    std::shared_ptr<View> defaultSelectedBackground_;
    TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Default;
    bool selected_ = false;
    bool highlighted_ = false;
    QColor separatorColor_;
    std::shared_ptr<Button> deleteButton_;
    std::function<void()> onDelete_;
    bool showingDeleteConfirmation_ = false;
    bool clipsBeforeConfirmation_ = false;
};

} // namespace platform
