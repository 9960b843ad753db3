"""Binary PPM files as the screenshots' tools write them."""


def read_ppm(path):
    """(width, height, RGB bytes) of a binary PPM: of 16-bit samples, the high bytes."""
    data = open(path, 'rb').read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    at += 1
    width, height = int(fields[1]), int(fields[2])
    pixels = data[at:]
    if int(fields[3]) > 255:
        pixels = pixels[0::2]  # xwdtopnm writes 16-bit samples
    return width, height, pixels
