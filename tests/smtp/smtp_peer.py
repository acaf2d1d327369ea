#!/usr/bin/python3
"""Mail servers on loopback for the SMTP tests.

  smtp_peer.py aiosmtpd DIR [REFUSED_ADDRESS...]
      A real aiosmtpd server.  Every accepted mail is written to DIR/mail-N/
      as its envelope, its raw bytes and what Python's email module reads from
      it.  RCPT of a refused address is answered 550.
  smtp_peer.py script DIR [--bytewise] REPLY...
      Answers the greeting and then every command line with the next REPLY
      ('|' separates the lines of a reply of several lines); after a 354 it
      reads the data up to the closing '.' before answering.  Every line
      received goes to DIR/transcript.  --bytewise sends replies one byte at a
      time.

Either way the listening port is written to DIR/port once the server listens.
"""
import asyncio
import email
import email.policy
import email.utils
import os
import socket
import sys
import time


def write_port(directory, port):
    tmp = os.path.join(directory, "port.tmp")
    with open(tmp, "w") as f:
        f.write(str(port))
    os.rename(tmp, os.path.join(directory, "port"))


class Handler:
    def __init__(self, directory, refused):
        self.directory = directory
        self.refused = set(refused)
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in self.refused:
            return "550 5.1.1 No such mailbox here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        folder = os.path.join(self.directory, "mail-%d.tmp" % self.count)
        os.mkdir(folder)
        raw = envelope.original_content or envelope.content

        def put(name, text):
            with open(os.path.join(folder, name), "wb") as f:
                f.write(text if isinstance(text, bytes) else text.encode("utf-8"))

        put("helo", session.host_name or "")
        put("mail_from", envelope.mail_from)
        put("rcpt_tos", "\n".join(envelope.rcpt_tos))
        put("raw", raw)
        message = email.message_from_bytes(raw, policy=email.policy.default)
        put("to", "\n".join("%s|%s" % (a.display_name, a.addr_spec) for a in message["To"].addresses))
        put("from", str(message["From"]))
        put("subject", str(message["Subject"]))
        put("x_mailer", str(message["X-Mailer"]))
        try:
            date = email.utils.parsedate_to_datetime(str(message["Date"]))
            put("date", "ok %d" % int(date.timestamp()))
        except (TypeError, ValueError) as error:
            put("date", "bad %s" % error)
        put("body", message.get_content())
        os.rename(folder, os.path.join(self.directory, "mail-%d" % self.count))
        self.count += 1
        return "250 Message accepted for delivery"


def run_aiosmtpd(directory, refused):
    from aiosmtpd.smtp import SMTP

    handler = Handler(directory, refused)
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(
        loop.create_server(lambda: SMTP(handler, hostname="peer.test"), "127.0.0.1", 0))
    write_port(directory, server.sockets[0].getsockname()[1])
    loop.run_forever()


def run_script(directory, args):
    bytewise = False
    if args and args[0] == "--bytewise":
        bytewise = True
        args = args[1:]
    replies = list(args)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    write_port(directory, listener.getsockname()[1])
    connection, _ = listener.accept()
    connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    transcript = open(os.path.join(directory, "transcript"), "ab", buffering=0)
    reader = connection.makefile("rb")

    def reply():
        if not replies:
            return False
        data = ("\r\n".join(replies.pop(0).split("|")) + "\r\n").encode()
        if bytewise:
            for i in range(len(data)):
                connection.sendall(data[i:i + 1])
                # A pause between bytes, so that each tends to arrive on
                # its own and the client must join the reply itself.
                time.sleep(0.001)
        else:
            connection.sendall(data)
        return True

    if not reply():
        return
    in_data = False
    while True:
        line = reader.readline()
        if not line:
            break
        transcript.write(line)
        if in_data:
            if line == b".\r\n":
                in_data = False
                if not reply():
                    break
            continue
        code = replies[0][:3] if replies else ""
        if not reply():
            break
        if line.upper().startswith(b"DATA") and code == "354":
            in_data = True
    connection.close()


def main():
    mode, directory = sys.argv[1], sys.argv[2]
    if mode == "aiosmtpd":
        run_aiosmtpd(directory, sys.argv[3:])
    else:
        run_script(directory, sys.argv[3:])


if __name__ == "__main__":
    main()
