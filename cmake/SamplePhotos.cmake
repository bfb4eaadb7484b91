# The sample photographs of an image-processing library (Debian python3-skimage, installed
# by scripts/install-deps): astronaut.png, a portrait with one frontal face, and coffee.png,
# a still life without one. Sets TARNWICK_SAMPLE_PHOTOS to their folder.
find_path(TARNWICK_SAMPLE_PHOTOS astronaut.png
  PATHS /usr/lib/python3/dist-packages/skimage/data
  REQUIRED)
