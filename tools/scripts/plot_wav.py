#!/usr/bin/env python3
"""plot_wav.py IN.wav OUT.png [start_s length_s]: waveform envelope over a
log-frequency frequency picture, to eyeball a generated track (standard library only)."""
import cmath, math, struct, sys, wave, zlib

def read(path):
    w = wave.open(path, 'rb')
    ch, rate, n = w.getnchannels(), w.getframerate(), w.getnframes()
    data = struct.unpack('<%dh' % (n * ch), w.readframes(n))
    mono = [sum(data[i * ch:(i + 1) * ch]) / (ch * 32768.0) for i in range(n)]
    return mono, rate

def fft(x):
    n = len(x)
    if n == 1:
        return x
    even, odd = fft(x[0::2]), fft(x[1::2])
    tw = [cmath.exp(-2j * math.pi * k / n) * odd[k] for k in range(n // 2)]
    return [even[k] + tw[k] for k in range(n // 2)] + [even[k] - tw[k] for k in range(n // 2)]

def png(path, w, h, pixels):
    raw = b''.join(b'\x00' + bytes(pixels[y * w * 3:(y + 1) * w * 3]) for y in range(h))
    def chunk(tag, body):
        c = struct.pack('>I', len(body)) + tag + body
        return c + struct.pack('>I', zlib.crc32(tag + body) & 0xffffffff)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(raw, 6)) + chunk(b'IEND', b''))

def main():
    x, rate = read(sys.argv[1])
    start = float(sys.argv[3]) if len(sys.argv) > 3 else 0.0
    length = float(sys.argv[4]) if len(sys.argv) > 4 else len(x) / rate - start
    x = x[int(start * rate):int((start + length) * rate)]
    W, HW, HS, N = 900, 120, 300, 1024
    pix = [0] * (W * (HW + HS) * 3)
    hop = max(1, (len(x) - N) // W)
    win = [0.5 - 0.5 * math.cos(2 * math.pi * i / N) for i in range(N)]
    fmin, fmax = 30.0, rate / 2
    for col in range(W):
        seg = x[col * hop: col * hop + N]
        if len(seg) < N:
            break
        peak = max(abs(v) for v in x[col * hop: col * hop + hop] or [0])
        rms = math.sqrt(sum(v * v for v in seg) / N)
        for y in range(HW):
            a = abs(HW / 2 - y) / (HW / 2)
            c = (255, 255, 255) if a <= rms else (90, 140, 255) if a <= peak else (20, 20, 30)
            pix[(y * W + col) * 3:(y * W + col) * 3 + 3] = c
        bins = fft([seg[i] * win[i] for i in range(N)])
        for y in range(HS):
            f = fmin * (fmax / fmin) ** (1 - y / HS)
            b = min(N // 2 - 1, int(f * N / rate))
            db = 20 * math.log10(abs(bins[b]) / N * 4 + 1e-9)
            v = max(0.0, min(1.0, (db + 90) / 80))
            c = (int(255 * min(1, v * 1.5)), int(255 * max(0, v * 1.5 - 0.5)), int(255 * max(0, v * 3 - 2)))
            pix[((HW + y) * W + col) * 3:((HW + y) * W + col) * 3 + 3] = c
    png(sys.argv[2], W, HW + HS, pix)

main()
