#pragma once

#include "platform/CellScrollView.h"
#include "platform/CollectionViewLayout.h"
#include "platform/IndexPath.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

class CollectionView;

// A view that a collection view places and reuses: a cell or a section
// header. The collection view gives it its reuse identifier when it makes it.
class CollectionReusableView : public View {
public:
    explicit CollectionReusableView(const QRectF& frame = {});
    ~CollectionReusableView() override;

    QString reuseIdentifier() const { return reuseIdentifier_; }
    // Called when the view is taken out of the reuse queue.
    virtual void prepareForReuse();

private:
    friend class CollectionView;
    QString reuseIdentifier_;
    QString reuseKey_; // the pool it goes back to: its kind and identifier
};

// One item of a collection. Screens put their own views into contentView. A
// selected or highlighted cell shows its selectedBackgroundView when it has
// one.
class CollectionViewCell : public CollectionReusableView {
public:
    explicit CollectionViewCell(const QRectF& frame = {});
    ~CollectionViewCell() override;

    std::shared_ptr<View> contentView() const { return contentView_; }
    std::shared_ptr<View> backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> view);
    std::shared_ptr<View> selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(std::shared_ptr<View> view);

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);

    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    void updateSelectionLook();

    std::shared_ptr<View> contentView_;
    std::shared_ptr<View> backgroundView_;
    std::shared_ptr<View> selectedBackgroundView_;
    bool selected_ = false;
    bool highlighted_ = false;
};

class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual int numberOfItemsInSection(CollectionView& collectionView, int section) = 0;
    virtual std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& collectionView,
                                                                       const IndexPath& indexPath) = 0;
    // A header (kind CollectionView::elementKindSectionHeader()) the layout
    // asks for; none leaves its place empty.
    virtual std::shared_ptr<CollectionReusableView>
    viewForSupplementaryElementOfKind(CollectionView& collectionView, const QString& kind, const IndexPath& indexPath)
    {
        (void)collectionView;
        (void)kind;
        (void)indexPath;
        return nullptr;
    }
};

class CollectionViewDelegate : public ScrollViewDelegate {
public:
    virtual void didSelectItemAtIndexPath(CollectionView& collectionView, const IndexPath& indexPath)
    {
        (void)collectionView;
        (void)indexPath;
    }
    virtual void didDeselectItemAtIndexPath(CollectionView& collectionView, const IndexPath& indexPath)
    {
        (void)collectionView;
        (void)indexPath;
    }
    virtual void willDisplayCell(CollectionView& collectionView, CollectionViewCell& cell, const IndexPath& indexPath)
    {
        (void)collectionView;
        (void)cell;
        (void)indexPath;
    }
};

// The delegate questions of the flow and waterfall layouts. An unanswered
// question (no value) leaves the layout's own setting.
class CollectionViewDelegateFlowLayout : public CollectionViewDelegate {
public:
    virtual std::optional<QSizeF> sizeForItemAtIndexPath(CollectionView& collectionView, CollectionViewLayout& layout,
                                                         const IndexPath& indexPath)
    {
        (void)collectionView;
        (void)layout;
        (void)indexPath;
        return std::nullopt;
    }
    virtual std::optional<QSizeF> referenceSizeForHeaderInSection(CollectionView& collectionView,
                                                                  CollectionViewLayout& layout, int section)
    {
        (void)collectionView;
        (void)layout;
        (void)section;
        return std::nullopt;
    }
    virtual std::optional<EdgeInsets> insetForSectionAtIndex(CollectionView& collectionView,
                                                             CollectionViewLayout& layout, int section)
    {
        (void)collectionView;
        (void)layout;
        (void)section;
        return std::nullopt;
    }
    virtual std::optional<double> minimumLineSpacingForSectionAtIndex(CollectionView& collectionView,
                                                                      CollectionViewLayout& layout, int section)
    {
        (void)collectionView;
        (void)layout;
        (void)section;
        return std::nullopt;
    }
    virtual std::optional<double> minimumInteritemSpacingForSectionAtIndex(CollectionView& collectionView,
                                                                           CollectionViewLayout& layout, int section)
    {
        (void)collectionView;
        (void)layout;
        (void)section;
        return std::nullopt;
    }
};

enum class CollectionViewScrollPosition { None, Top, CenteredVertically, Bottom, Left, CenteredHorizontally, Right };

// A scrolling collection of items in one section, placed by its layout, made
// of reusable cells: only elements in view have views, and elements that
// leave the view give them back for reuse under their reuse identifier.
// Inserting or deleting items asks for cells of the new items only; the
// cells already shown move to their new places.
class CollectionView : public CellScrollView<CollectionViewCell> {
public:
    CollectionView(const QRectF& frame, std::shared_ptr<CollectionViewLayout> layout);
    ~CollectionView() override;

    static QString elementKindSectionHeader() { return QStringLiteral("UICollectionElementKindSectionHeader"); }
    static constexpr double kUpdateAnimationDuration = 0.3;

    std::shared_ptr<CollectionViewLayout> collectionViewLayout() const { return layout_; }
    void setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout);

    void setDataSource(CollectionViewDataSource* dataSource) { dataSource_.set(dataSource); }
    void setDataSource(const std::weak_ptr<CollectionViewDataSource>& dataSource) { dataSource_.set(dataSource); }
    CollectionViewDataSource* dataSource() const { return dataSource_.get(); }
    // Also the scroll view's delegate.
    void setDelegate(CollectionViewDelegate* delegate);
    void setDelegate(const std::weak_ptr<CollectionViewDelegate>& delegate);
    CollectionViewDelegate* delegate() const { return collectionDelegate_.get(); }

    // ---- reuse ----
    using CellFactory = std::function<std::shared_ptr<CollectionViewCell>()>;
    using SupplementaryFactory = std::function<std::shared_ptr<CollectionReusableView>()>;
    void registerCell(const QString& identifier, CellFactory factory);
    template <class Cell> void registerClass(const QString& identifier)
    {
        registerCell(identifier, [] { return std::make_shared<Cell>(); });
    }
    void registerSupplementaryView(const QString& kind, const QString& identifier, SupplementaryFactory factory);
    template <class Supplementary> void registerSupplementaryClass(const QString& kind, const QString& identifier)
    {
        registerSupplementaryView(kind, identifier, [] { return std::make_shared<Supplementary>(); });
    }
    // A cell waiting for reuse, else a new one of the registered kind (an
    // empty cell, with a warning, when nothing is registered).
    std::shared_ptr<CollectionViewCell> dequeueReusableCell(const QString& identifier, const IndexPath& indexPath);
    std::shared_ptr<CollectionReusableView>
    dequeueReusableSupplementaryView(const QString& kind, const QString& identifier, const IndexPath& indexPath);

    // ---- data ----
    void reloadData();
    int numberOfSections() const { return 1; }
    // As of the last reload or update.
    int numberOfItemsInSection(int section) const;
    // Outside performBatchUpdates each call is one animated update; inside,
    // deletions (old index paths) and insertions (new index paths) are
    // gathered and applied together when the updates block returns.
    void insertItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths);
    void deleteItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths);
    // `updates` changes the data and calls the insert and delete operations;
    // `completion` runs once the cells have moved (finished = true).
    void performBatchUpdates(const std::function<void()>& updates, std::function<void(bool finished)> completion = {});

    // ---- geometry ----
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const IndexPath& indexPath);
    std::optional<IndexPath> indexPathForItemAtPoint(const QPointF& point);
    // The cell of an item in view, else none.
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(const IndexPath& indexPath)
    {
        return visibleCell(indexPath);
    }
    std::vector<IndexPath> indexPathsForVisibleItems() { return visibleIndexPaths(); }
    // The supplementary view in view, else none.
    std::shared_ptr<CollectionReusableView> supplementaryViewForElementKind(const QString& kind,
                                                                            const IndexPath& indexPath);
    void scrollToItemAtIndexPath(const IndexPath& indexPath, CollectionViewScrollPosition position, bool animated);

    // ---- selection (from code: no delegate calls) ----
    void deselectItemAtIndexPath(const IndexPath& indexPath, bool animated) { deselectIndexPath(indexPath, animated); }

    void layoutSubviews() override;

protected:
    void contentOffsetDidChange() override;

private:
    friend class CollectionViewLayout;
    using SupplementaryKey = std::pair<QString, IndexPath>;

    void ensureLoaded() override;
    void tile() override;
    bool isValid(const IndexPath& indexPath) const override;
    std::optional<IndexPath> indexPathAtPoint(const QPointF& point) override { return indexPathForItemAtPoint(point); }
    std::shared_ptr<void> holdDelegate() const override { return collectionDelegate_.lock(); }
    void tellDelegateDeselected(const IndexPath& indexPath) override;
    void tellDelegateSelected(const IndexPath& indexPath) override;
    void prepare();
    std::shared_ptr<CollectionViewCell> makeCell(const IndexPath& indexPath);
    void recycle(const std::shared_ptr<CollectionReusableView>& view);
    void removeAllViews();
    void applyUpdates(std::vector<IndexPath> deletions, std::vector<IndexPath> insertions,
                      std::function<void(bool)> completion);
    void animateOut(const std::shared_ptr<CollectionViewCell>& cell);

    std::shared_ptr<CollectionViewLayout> layout_;
    DelegateRef<CollectionViewDataSource> dataSource_;
    DelegateRef<CollectionViewDelegate> collectionDelegate_;

    std::map<QString, CellFactory> cellFactories_;
    std::map<QString, SupplementaryFactory> supplementaryFactories_; // by reuse key
    ReusePool<CollectionReusableView> reusePool_;

    bool loaded_ = false;
    bool tiling_ = false;
    bool layoutInvalid_ = false;
    QSizeF preparedSize_;
    int itemCount_ = 0;
    std::map<SupplementaryKey, std::shared_ptr<CollectionReusableView>> visibleSupplementary_;

    int updateDepth_ = 0;
    std::vector<IndexPath> pendingDeletes_;
    std::vector<IndexPath> pendingInserts_;
    std::vector<std::function<void(bool)>> pendingCompletions_;
};

} // namespace platform
