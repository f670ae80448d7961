// Reads arbitrary bytes as an address book and checks what the import relies
// on: the reader ends within its limits, and every address it yields is one
// plain address (an "@", no blank, control or markup character, bounded).
#include "Contacts/VCardReader.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace orvanta;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const VCardReader::Result read = VCardReader::read(bytes);
    if (read.people.size() > VCardReader::maxCards || (read.error && !read.people.empty()))
        __builtin_trap();
    for (const AddressBookPerson &person : read.people) {
        for (const QString &email : person.emails) {
            if (email.isEmpty() || email.size() > 320 || !email.contains(u'@'))
                __builtin_trap();
            for (const QChar c : email) {
                if (c.isSpace() || c == u'<' || c == u'>' || c == u'"' || c.category() == QChar::Other_Control)
                    __builtin_trap();
            }
        }
    }
    return 0;
}
