#pragma once

#include "model/Value.h"

#include <QJsonObject>
#include <QList>

#include <memory>

// One page of a paged list of the server: {"total", "pagesize",
// "currentpage", "data"}. Community and personal lists ask for pages of 30
// from page 1. `datas` holds the page's records in the server's order.
template <class Record> class PageItem {
public:
    using RecordPtr = std::shared_ptr<Record>;

    // Records on the server for this query, read as an integer number (0
    // when the member is absent).
    const model::Value& total() const { return total_; }
    void setTotal(const model::Value& v) { total_ = v; }
    // As the server sent them.
    const model::Value& pageSize() const { return pageSize_; }
    const model::Value& currentPage() const { return currentPage_; }
    QList<RecordPtr>& datas() { return datas_; }
    const QList<RecordPtr>& datas() const { return datas_; }
    void setDatas(const QList<RecordPtr>& records) { datas_ = records; }

    // Reads a paged "result": its page members, then the records of its
    // "data", each made by `read` from its object and appended to `datas`.
    // `withTotal` is off for the comment pages, which carry no total. Throws
    // model::ReadError for a value of the wrong kind, keeping what was read.
    template <class Read> void readPage(const QJsonValue& result, Read read, bool withTotal = true)
    {
        const QJsonObject page = model::objectOf(result);
        readHeader(page, withTotal);
        model::appendEach(model::arrayOf(page.value(QStringLiteral("data"))), datas_, read);
    }

private:
    void readHeader(const QJsonObject& result, bool withTotal)
    {
        if (withTotal) {
            const model::Value total = model::value(result, QStringLiteral("total"));
            total_ = model::Value(total.longLongValue());
        }
        pageSize_ = scalar(result, QStringLiteral("pagesize"));
        currentPage_ = scalar(result, QStringLiteral("currentpage"));
    }

private:
    static model::Value scalar(const QJsonObject& o, const QString& key)
    {
        model::Value v = model::value(o, key);
        if (v.json().isArray() || v.json().isObject()) {
            (void)v.longLongValue(); // throws, naming the kind
        }
        return v;
    }

    model::Value total_;
    model::Value pageSize_;
    model::Value currentPage_;
    QList<RecordPtr> datas_;
};
