// One half of a circle.
