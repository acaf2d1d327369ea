# Writes a table.
