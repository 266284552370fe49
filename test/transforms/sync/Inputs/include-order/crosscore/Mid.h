// A header of a folder without README.
