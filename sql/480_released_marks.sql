-- When "Release Locked Data" last freed a user's marks on saved documents
-- (his session was gone). A program of that user still running, whose
-- connection opens again afterwards, learns from it that what he held was
-- given up, and says so.
CREATE TABLE released_marks (
    userid       integer PRIMARY KEY,
    released_at  timestamp with time zone NOT NULL
);
