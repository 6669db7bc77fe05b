"""A real SMTP server on 127.0.0.1 for one test (Debian's python3-aiosmtpd).

Each accepted mail is stored in --folder as <n>.eml (the bytes received) and <n>.json (what a mail
reader makes of it: envelope, decoded subject, text body with its charset, attachments in base64,
whether TLS and a login were used). Prints "PORT <n>" once it listens; runs until it is killed.

Options make it behave as the cases need: a login (--user/--password, then required), STARTTLS
offered (--cert/--key), STARTTLS offered but then refused (--refuse-starttls, as a server, or
someone between, that wants the login in clear), TLS from the first byte (--implicit-tls),
recipients refused (--refuse-rcpt TEXT), a server that goes away (--vanish-after N: the
connection is dropped and the server ends when mail N+1 begins) and a slow one (--answer-delay-ms
N: each mail is stored at once, its "250" sent N ms later). Every login the server is given
is noted in --logins, one line each: "tls" or "plain", by the connection it came over.
"""
import argparse
import asyncio
import base64
import email
import email.policy
import json
import os
import socket
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def parse_args():
    p = argparse.ArgumentParser()
    p.add_argument("--folder", required=True)
    p.add_argument("--user")
    p.add_argument("--password")
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--implicit-tls", action="store_true")
    p.add_argument("--refuse-starttls", action="store_true")
    p.add_argument("--logins")
    p.add_argument("--refuse-rcpt")
    p.add_argument("--vanish-after", type=int, default=-1)
    p.add_argument("--answer-delay-ms", type=int, default=0)
    return p.parse_args()


def describe(raw, envelope, tls, login):
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    info = {
        "mail_from": envelope.mail_from,
        "rcpt_tos": list(envelope.rcpt_tos),
        "subject": str(msg["subject"] or ""),
        "to": str(msg["to"] or ""),
        "from": str(msg["from"] or ""),
        "tls": tls,
        "login": login,
        "body": None,
        "body_charset": None,
        "attachments": [],
    }
    for part in msg.walk():
        if part.is_multipart():
            continue
        if part.get_content_disposition() == "attachment":
            info["attachments"].append({
                "filename": part.get_filename(),
                "data": base64.b64encode(part.get_payload(decode=True) or b"").decode("ascii"),
            })
        elif part.get_content_type() == "text/plain" and info["body"] is None:
            info["body_charset"] = part.get_content_charset()
            payload = part.get_payload(decode=True) or b""
            info["body"] = payload.decode(info["body_charset"] or "ascii")
            # The body as the bytes of the text, before any newline translation of a reader.
            info["body_base64"] = base64.b64encode(payload).decode("ascii")
    return info


class Handler:
    def __init__(self, args):
        self.args = args
        self.count = 0

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        if 0 <= self.args.vanish_after <= self.count:
            # Gone in the middle of the batch: drop the connection and stop listening.
            server.transport.abort()
            os._exit(0)
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.args.refuse_rcpt and self.args.refuse_rcpt in address:
            return "550 mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        n = self.count
        tls = server.transport.get_extra_info("ssl_object") is not None
        login = session.login_data.decode() if isinstance(session.login_data, bytes) else session.login_data
        raw = envelope.original_content or envelope.content
        folder = self.args.folder
        with open(os.path.join(folder, "%d.eml.part" % n), "wb") as f:
            f.write(raw)
        with open(os.path.join(folder, "%d.json.part" % n), "w", encoding="utf-8") as f:
            json.dump(describe(raw, envelope, tls, login), f, ensure_ascii=False)
        # The mail is complete on disk before the client hears "250".
        os.replace(os.path.join(folder, "%d.eml.part" % n), os.path.join(folder, "%d.eml" % n))
        os.replace(os.path.join(folder, "%d.json.part" % n), os.path.join(folder, "%d.json" % n))
        if self.args.answer_delay_ms > 0:
            await asyncio.sleep(self.args.answer_delay_ms / 1000)
        return "250 Message accepted"


class RefusingStartTls(SMTP):
    """Offers STARTTLS in its EHLO answer, then refuses to start it."""

    async def smtp_STARTTLS(self, arg):
        await self.push("454 4.7.0 TLS not available")


def main():
    args = parse_args()
    handler = Handler(args)
    context = None
    if args.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)

    def authenticator(server, session, envelope, mechanism, auth_data):
        if args.logins:
            tls = server.transport.get_extra_info("ssl_object") is not None
            with open(args.logins, "a", encoding="ascii") as f:
                f.write("tls\n" if tls else "plain\n")
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login.decode() == args.user
              and auth_data.password.decode() == args.password)
        return AuthResult(success=ok, handled=False, auth_data=auth_data)

    def factory():
        kwargs = dict(hostname="test.smtp", decode_data=False)
        if context is not None and not args.implicit_tls:
            kwargs["tls_context"] = context
        if args.user is not None:
            kwargs.update(authenticator=authenticator, auth_required=True, auth_require_tls=False)
        return (RefusingStartTls if args.refuse_starttls else SMTP)(handler, **kwargs)

    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("127.0.0.1", 0))
    port = sock.getsockname()[1]

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(
        factory, sock=sock, ssl=context if args.implicit_tls else None))
    print("PORT %d" % port, flush=True)
    try:
        loop.run_forever()
    finally:
        server.close()


if __name__ == "__main__":
    sys.exit(main())
