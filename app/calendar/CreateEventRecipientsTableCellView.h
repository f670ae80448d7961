#pragma once

#include "kit/KitTableView.h"
#include "kit/KitTokenField.h"

#include <QStringList>

namespace orvanta {

class CreateEventTableCellViewDelegate;
class TokenField;

// The event form's recipients row: an editable token field, one token per
// recipient. Text ended by "," or Return becomes a token, Backspace deletes
// one; every change of the tokens is reported to the form, the row's height
// (the field's height for its tokens plus padding()) first, then the list,
// which is always the field's tokens. configure() shows the list at once and
// reports it 0.1 s later on the time source. Main thread only.
class CreateEventRecipientsTableCellView : public KitCellView, public KitTokenFieldDelegate {
public:
    explicit CreateEventRecipientsTableCellView(QWidget *parent = nullptr);

    void configure(const QStringList &recipients, CreateEventTableCellViewDelegate *delegate);

    TokenField *tokenField() const { return m_tokenField; }
    const QStringList &recipients() const { return m_recipients; }
    double padding() const { return m_padding; }

    void textDidChange(KitTokenField &field) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setRecipients(QStringList recipients);

    QStringList m_recipients;
    CreateEventTableCellViewDelegate *m_delegate = nullptr;
    double m_padding = 13.0;
    // Which configure the delayed report belongs to.
    quint64 m_configured = 0;
    TokenField *m_tokenField = nullptr;
};

} // namespace orvanta
