#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace kestrava::epub {

// A map from text that remembers the order in which keys first arrived.
// Assigning to a present key replaces its value in place.
template<typename Value>
class OrderedMap
{
public:
    void insert(const QString &key, Value value)
    {
        const auto found = m_index.constFind(key);
        if (found != m_index.constEnd()) {
            m_values[*found] = std::move(value);
            return;
        }
        m_index.insert(key, m_keys.size());
        m_keys.append(key);
        m_values.append(std::move(value));
    }

    void remove(const QString &key)
    {
        const auto found = m_index.constFind(key);
        if (found == m_index.constEnd())
            return;
        const qsizetype position = *found;
        m_keys.removeAt(position);
        m_values.removeAt(position);
        m_index.clear();
        for (qsizetype i = 0; i < m_keys.size(); ++i)
            m_index.insert(m_keys[i], i);
    }

    bool contains(const QString &key) const { return m_index.contains(key); }
    // The value under exactly this key, or none.
    const Value *find(const QString &key) const
    {
        const auto found = m_index.constFind(key);
        return found == m_index.constEnd() ? nullptr : &m_values[*found];
    }

    qsizetype size() const { return m_keys.size(); }
    bool isEmpty() const { return m_keys.isEmpty(); }
    const QList<QString> &keys() const { return m_keys; }
    const QList<Value> &values() const { return m_values; }

    bool operator==(const OrderedMap &other) const { return m_keys == other.m_keys && m_values == other.m_values; }

private:
    QList<QString> m_keys;
    QList<Value> m_values;
    QHash<QString, qsizetype> m_index;
};

} // namespace kestrava::epub
