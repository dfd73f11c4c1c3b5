#pragma once

#include <QtGlobal>

// "Up" and "Down" of a paged list: the row put at the top moves by a fixed page size, never
// above the first data row (1) and never past the last row.
class PagePosition
{
public:
    explicit PagePosition(int pageSize) : m_pageSize(pageSize) {}
    int pageSize() const { return m_pageSize; }
    int position() const { return m_position; }
    void setPosition(int position) { m_position = position; }
    int up()
    {
        m_position = qMax(m_position - m_pageSize, 1);
        return m_position;
    }
    // `lastRow`: the last row of the list, the header being row 0.
    int down(int lastRow)
    {
        m_position = qMin(m_position + m_pageSize, lastRow);
        return m_position;
    }

private:
    int m_pageSize;
    int m_position = 1;
};
