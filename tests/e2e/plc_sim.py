"""A PLC on a pseudo-terminal, for the end-to-end tests of the monitor and the flasher.

The simulator plays the PLC's two faces on one serial line:

- the running program's debug monitor, which answers "$m<address>#00" with the 32-bit word at
  that address as "$XXXXXXXX#cc" and "$L0#00" with the next log line as "$<line>#cc";
- the boot loader, which the reset packet (64 bytes, first byte 4) starts: it answers the start,
  information, page and end packets with 64-byte acknowledgements and then returns to the
  program.

The line is offered to the service under a name that its port discovery takes ("ttyACM0" in a
folder of the test), through PLC_COMPANION_PORTS. Everything received is recorded.
"""

import os
import select
import struct
import threading
import time
import tty

PACKET = 64
PAGE_PACKET_DATA = [60] * 8 + [32]


def firmware(folder, size, name="fw.bin"):
    """Writes a firmware file of `size` bytes (no zero byte in it); returns its path and data."""
    data = bytes((i * 131 + 7) % 251 + 1 for i in range(size))
    path = os.path.join(str(folder), name)
    with open(path, "wb") as f:
        f.write(data)
    return path, data


def checksum(data):
    return "%02X" % (sum(data.encode("latin-1")) & 0xFF)


def frame(data):
    return "$" + data + "#" + checksum(data)


class PlcSimulator:
    def __init__(self, folder, name="ttyACM0"):
        self.master, self.slave = os.openpty()
        # Raw from the start: no echo, no translation. Holding the slave open keeps the master
        # readable while the service closes and reopens the port.
        tty.setraw(self.slave)
        self.path = os.path.join(str(folder), name)
        os.symlink(os.ttyname(self.slave), self.path)

        self.lock = threading.Lock()
        # Debug monitor: address -> 32-bit word, log lines to serve, answers to send instead.
        self.memory = {}
        self.logs = []
        self.raw_answers = []
        self.requests = []
        self.request_times = []  # when each request had arrived whole
        self.answer_times = []   # when the answer to it was written
        # Boot loader: every packet received, and what it took from them.
        self.packets = []
        self.flashes = []  # one dict per completed upload: pages word, image bytes
        # Failure injection.
        self.silent = False           # answer nothing at all
        self.silent_pages = False     # the boot loader falls silent on page packets
        self.answer_delay = 0.0       # seconds before each debug answer

        self._state = "program"
        self._pending = b""
        self._page_packets = 0
        self._received = 0
        self._pages_word = 0
        self._info = None
        self._image = b""
        self._stop = False
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    # --- test side -------------------------------------------------------------------------

    def set_word(self, address, word):
        with self.lock:
            self.memory[address] = word & 0xFFFFFFFF

    def set_double(self, address, bits64):
        """A FLOAT64 variable: the low word at the address, the high word 4 bytes above."""
        self.set_word(address, bits64 & 0xFFFFFFFF)
        self.set_word(address + 4, bits64 >> 32)

    def queue_log(self, line):
        with self.lock:
            self.logs.append(line)

    def memory_requests(self):
        with self.lock:
            return [r for r in self.requests if r.startswith("$m")]

    def close(self):
        self._stop = True
        self._thread.join(2)
        for fd in (self.master, self.slave):
            try:
                os.close(fd)
            except OSError:
                pass
        try:
            os.unlink(self.path)
        except OSError:
            pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # --- line side -------------------------------------------------------------------------

    def _send(self, data):
        if isinstance(data, str):
            data = data.encode("latin-1")
        while data:
            n = os.write(self.master, data)
            data = data[n:]

    def _ack(self, stage):
        if not self.silent:
            self._send(bytes([1, stage]) + b"\x55" * (PACKET - 2))

    def _run(self):
        while not self._stop:
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if not ready:
                continue
            try:
                chunk = os.read(self.master, 4096)
            except OSError:
                time.sleep(0.02)
                continue
            self._pending += chunk
            self._consume()

    def _consume(self):
        while self._pending:
            if self._state == "program" and self._pending[:1] == b"$":
                end = self._pending.find(b"#")
                if end < 0 or len(self._pending) < end + 3:
                    return
                request = self._pending[:end + 3].decode("latin-1")
                self._pending = self._pending[end + 3:]
                self._debug(request)
            elif self._state == "program" and self._pending[:1] != b"\x04":
                # Noise outside a request or a packet.
                self._pending = self._pending[1:]
            else:
                if len(self._pending) < PACKET:
                    return
                packet, self._pending = self._pending[:PACKET], self._pending[PACKET:]
                with self.lock:
                    self.packets.append(packet)
                self._boot(packet)

    def _debug(self, request):
        with self.lock:
            self.requests.append(request)
            self.request_times.append(time.monotonic())
            if self.raw_answers:
                answer = self.raw_answers.pop(0)
            elif request.startswith("$L"):
                answer = frame(self.logs.pop(0) if self.logs else "")
            elif request.startswith("$m"):
                address = int(request[2:request.index("#")], 16)
                answer = frame("%08X" % self.memory.get(address, 0))
            else:
                answer = None
        if answer is None or self.silent:
            return
        if self.answer_delay:
            time.sleep(self.answer_delay)
        self._send(answer)
        with self.lock:
            self.answer_times.append(time.monotonic())

    def _boot(self, packet):
        first = packet[0]
        if first == 4:
            self._state = "reset"
            return
        if self._state == "reset" and first == 1:
            self._ack(1)
            self._state = "info"
        elif self._state == "info":
            self._info = packet
            self._pages_word = struct.unpack_from("<I", packet, 8)[0]
            self._page_packets = 9 * max(self._pages_word - 2, 1)
            self._received = 0
            self._image = b""
            self._ack(2)
            self._state = "pages"
        elif self._state == "pages":
            carried = PAGE_PACKET_DATA[self._received % 9]
            self._image += packet[4:4 + carried]
            self._received += 1
            if self._received == self._page_packets:
                self._ack(3)
                self._state = "end"
            elif not self.silent_pages:
                self._ack(2)
        elif self._state == "end":
            self._ack(0)
            with self.lock:
                self.flashes.append({"pages": self._pages_word, "image": self._image,
                                     "info": self._info, "end": packet})
            self._state = "program"


# A firmware image with one global of each monitored type. Running it prints each variable's
# address; built without PIE, those are the values of its symbols.
FIRMWARE_SOURCE = r"""#include <stdio.h>
signed char v_int8; unsigned char v_uint8;
short v_int16; unsigned short v_uint16;
int v_int32; unsigned int v_uint32;
float v_float32; float v_nan32; float v_tenth;
double v_float64;
int v_word_%d;
#define SHOW(v) printf(#v " %lx\n", (unsigned long)&v)
int main(void) {
  SHOW(v_int8); SHOW(v_uint8); SHOW(v_int16); SHOW(v_uint16); SHOW(v_int32); SHOW(v_uint32);
  SHOW(v_float32); SHOW(v_nan32); SHOW(v_tenth); SHOW(v_float64);
  %s
  return 0;
}
"""


def build_firmware(folder, words=16):
    """Compiles the firmware image "tarvoos-fw.elf" into the folder (the service folder);
    returns {variable name: address}. Also defines v_word_0 .. v_word_<words-1>."""
    import subprocess

    decls = "\n".join("int v_word_%d;" % i for i in range(words))
    shows = " ".join("SHOW(v_word_%d);" % i for i in range(words))
    source = FIRMWARE_SOURCE.replace("int v_word_%d;", decls).replace("%s", shows)
    c_path = os.path.join(str(folder), "fw.c")
    elf = os.path.join(str(folder), "tarvoos-fw.elf")
    with open(c_path, "w") as f:
        f.write(source)
    subprocess.run(["gcc", "-O0", "-no-pie", "-o", elf, c_path], check=True)
    out = subprocess.run([elf], check=True, capture_output=True, text=True).stdout
    os.unlink(c_path)
    return {name: int(addr, 16) for name, addr in (line.split() for line in out.splitlines())}


def monitor_file(path, entries):
    """Writes a monitor file listing (name, type word) entries."""
    with open(path, "w") as f:
        f.write("Type: monitor\nDataEntries:\n")
        for name, type_word in entries:
            f.write('  - Name: "%s"\n    DataType: %s\n' % (name, type_word))
    return str(path)
