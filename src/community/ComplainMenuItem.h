#pragma once

#include <QString>

#include <memory>

// One row of the complaint-catalog menu: its title and the complaint type
// the snapshot grid asks the museum for.
class ComplainMenuItem {
public:
    ComplainMenuItem(QString title, int type)
        : title_(std::move(title))
        , type_(type)
    {}

    const QString& title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; }
    int type() const { return type_; }
    void setType(int type) { type_ = type; }

private:
    QString title_;
    int type_ = 0;
};

using ComplainMenuItemPtr = std::shared_ptr<ComplainMenuItem>;
