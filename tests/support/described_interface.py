"""The identity of an interface as its description states it (the
interface statement: UUID and MAJOR.MINOR), for the peers that bind to it."""
import os
import uuid

SOURCE_ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..')


def interface(description):
    """(UUID text, 'MAJOR.MINOR') of the description at `description`, a
    path from the source root, as impacket's uuidtup_to_bin takes them."""
    with open(os.path.join(SOURCE_ROOT, description), encoding='utf-8') as f:
        for line in f:
            fields = line.rstrip('\n').split('\t')
            if fields[0] == 'interface' and len(fields) >= 4:
                return fields[2], fields[3]
    raise ValueError(f'{description} states no interface')


def interface_bytes(description):
    """The interface's UUID in its wire (little-endian) form."""
    return uuid.UUID(interface(description)[0]).bytes_le
